#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <filesystem>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/TextFile.h"
#include "Application/Shell/NoteFilePanel.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanels.h"
#include "Platform/AppKit/Pasteboard.h"

namespace scrivloom {

namespace {

enum Answer { kSaveElsewhere = 0, kCopyToClipboard = 1, kQuitAnyway = 2, kCancel = 3 };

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
    // A copy kept for a quit a signal asked for is the question's to say.
    const std::optional<KeptNoteText> said = keptBeforeAsking_;
    const QString ifQuitAnyway =
        said ? QStringLiteral(
                   "If you quit anyway, the changes that are not saved are only in the copy kept "
                   "in %1.")
                   .arg(QString::fromStdString(said->keptIn.string()))
             : QStringLiteral("If you quit anyway, the changes that are not saved are lost.");
    platform::Alert alert{
        QStringLiteral("The note could not be saved."),
        QString::fromStdString(failure) +
            QStringLiteral(".\n\nSave it to another file, or copy it and paste it somewhere safe before you "
                           "quit. ") +
            ifQuitAnyway,
        {QStringLiteral("Save Elsewhere…"), QStringLiteral("Copy to Clipboard"),
         QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")}};
    alert.escapeButton = kCancel;
    // The editor goes on trying to save meanwhile; once a try writes the
    // note, quitting loses nothing.
    QObject::disconnect(savedWhileAsking_);
    savedWhileAsking_ =
        editor->observeSaves(*this, [this, window = QPointer<QWidget>(window)] { quitOnceSaved(window); });
    QPointer<Termination> weakSelf(this);
    platform::AlertPresenter::current().beginSheet(alert, window, [weakSelf, text, window, said](int answer) {
        if (!weakSelf) {
            return;
        }
        // Answered: a save from now on is no answer to the question.
        QObject::disconnect(weakSelf->savedWhileAsking_);
        if (said) {
            weakSelf->dataHelper().keptTextTold(*said);
        }
        if (answer == kQuitAnyway) {
            weakSelf->askingBeforeQuit_ = false;
            weakSelf->exitApplication();
            return;
        }
        if (answer == kCancel) {
            weakSelf->stayAfterQuestion();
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

void Termination::quitOnceSaved(QWidget* window) {
    QObject::disconnect(savedWhileAsking_);
    // The note holds the text: a copy kept before the question has
    // nothing left to say.
    if (keptBeforeAsking_) {
        dataHelper().keptTextTold(*keptBeforeAsking_);
    }
    platform::AlertPresenter::current().endSheet(window);
    askingBeforeQuit_ = false;
    exitApplication();
}

void Termination::stayAfterQuestion() {
    askingBeforeQuit_ = false;
    // A signal's quit is over: the next quit, whatever asks for it, keeps
    // the text as it is by then and names its own copy. The signals'
    // watcher hears it too, and takes the next signal of any kind for a
    // quit of its own.
    keepsBeforeAsking_ = false;
    keptBeforeAsking_.reset();
    emit quitCalledOff();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    showMainWindow();
}

}  // namespace scrivloom
