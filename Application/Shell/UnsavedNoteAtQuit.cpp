#include <QGuiApplication>
#include <QPointer>
#include <filesystem>

#include "Application/Editor/TextFile.h"
#include "Application/Shell/NoteFilePanel.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"

namespace scrivloom {

namespace {

enum Answer { kSaveElsewhere = 0, kCopyToClipboard = 1, kQuitAnyway = 2 };

}  // namespace

void Termination::askBeforeLosingNote(const std::string& failure) {
    NotePane* editor = currentTextEditorViewController();
    if (editor == nullptr) {
        exitApplication();
        return;
    }
    askingBeforeQuit_ = true;
    // The note comes back, with the bar that says why it is not saved.
    showMainWindow();
    const QString text = editor->noteText();
    QWidget* window = editor->hostWindow();
    const platform::Alert alert{
        QStringLiteral("The note could not be saved."),
        QString::fromStdString(failure) +
            QStringLiteral(".\n\nSave it to another file, or copy it and paste it somewhere safe before you "
                           "quit. If you quit anyway, the changes that are not saved are lost."),
        {QStringLiteral("Save Elsewhere…"), QStringLiteral("Copy to Clipboard"),
         QStringLiteral("Quit Anyway")}};
    QPointer<Termination> weakSelf(this);
    platform::AlertPresenter::current().beginSheet(alert, window, [weakSelf, text, window](int answer) {
        if (!weakSelf) {
            return;
        }
        if (answer == kQuitAnyway) {
            weakSelf->askingBeforeQuit_ = false;
            weakSelf->exitApplication();
            return;
        }
        if (answer == kCopyToClipboard) {
            platform::Pasteboard::general().setString(text);
            weakSelf->stayAfterQuestion();
            return;
        }
        platform::FilePanelPresenter::current().beginSavePanel(
            noteFilePanel(), window, [weakSelf, text](std::optional<QString> path) {
                if (!weakSelf) {
                    return;
                }
                if (!path) {
                    weakSelf->stayAfterQuestion();
                    return;
                }
                if (const auto failed =
                        writeTextFileAtomically(std::filesystem::path(path->toStdString()), text)) {
                    weakSelf->askBeforeLosingNote(*failed);
                    return;
                }
                weakSelf->askingBeforeQuit_ = false;
                weakSelf->exitApplication();
            });
    });
}

void Termination::stayAfterQuestion() {
    askingBeforeQuit_ = false;
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    showMainWindow();
}

}  // namespace scrivloom
