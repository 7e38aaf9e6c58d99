#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/RunStart.h"
#include "Application/Shell/AppDelegate.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Workspace.h"

namespace scrivloom {

QString AppDelegate::inputText() {
    if (temporaryServiceText) {
        return *temporaryServiceText;
    }
    NoteEditing* editor = currentTextEditorViewController();
    if (editor == nullptr) {
        return {};
    }
    const TextRange selection = editor->selectedRange();
    if (selection.length >= 1 && selection.location >= 0) {
        return editor->textIn(selection.location, selection.length);
    }
    return editor->string();
}

AppDelegate::Run AppDelegate::startRun(std::shared_ptr<Command> command) {
    Run run;
    run.command = std::move(command);
    run.outside = temporaryServiceText.has_value();
    if (!run.outside) {
        if (NoteEditing* editor = currentTextEditorViewController()) {
            run.noteAtStart = editor->string();
            const TextRange selection = editor->selectedRange();
            // In the text view's positions, like the input inputText() takes
            // from it; the note's text may count a "\r\n" as two.
            if (selection.length >= 1 && selection.location >= 0) {
                run.range = selection;
                // The first entry of the history is the whole note, even
                // when the first run only gets a selection of it.
                recordFirstHistoryEntry(*run.noteAtStart);
            }
        }
    }
    run.command->text = inputText();
    if (run.outside) {
        // Taken: a command the user starts while this run is under way (a
        // shell command may take minutes) works on the editor, not on this
        // run's input and the clipboard.
        temporaryServiceText.reset();
        outsideRunUnderWay = true;
    }
    return run;
}

void AppDelegate::runCommand(std::shared_ptr<Command> command, CompletionKind kind) {
    if (!command) {
        return;
    }
    theCommand = command;
    theCommandKind = kind;
    launch(startRun(std::move(command)), kind);
}

bool AppDelegate::runWaits() const {
    if (isRunPending()) {
        return true;
    }
    if (temporaryServiceText) {
        return false;
    }
    const NoteEditing* editor = frontEditor();
    return editor != nullptr && editor->holdsChanges();
}

void AppDelegate::noteCoverChanged() {
    emit runsWaitChanged(runWaits());
}

void AppDelegate::repeatLastCommand() {
    // A second run of one object while its first is under way would share
    // the object's history entry and fields.
    if (!theCommand || runWaits()) {
        return;
    }
    launch(startRun(theCommand), theCommandKind);
}

void AppDelegate::launch(Run run, CompletionKind kind) {
    Command& command = *run.command;
    // Filled when the run reaches its first step; a run that ends before it
    // has nothing of its start to undo.
    run.entryID = std::make_shared<std::optional<std::uint64_t>>();
    if (++pendingRuns_ == 1) {
        emit runPendingChanged(true);
        emit runsWaitChanged(true);
    }
    ++runsLaunched_;
    QPointer<AppDelegate> weakSelf(this);
    auto finished = std::make_shared<bool>(false);
    const Command::RunStarted started = [weakSelf, &command, entryID = run.entryID] {
        *entryID = recordRunStart(command, weakSelf ? weakSelf->currentTextEditorViewController() : nullptr);
    };
    command.start(started, [weakSelf, run, kind, finished](std::optional<QString> output, bool success) {
        // A run finishes once, however often its command calls back.
        if (!weakSelf || *finished) {
            return;
        }
        *finished = true;
        if (--weakSelf->pendingRuns_ == 0) {
            emit weakSelf->runPendingChanged(false);
            emit weakSelf->runsWaitChanged(weakSelf->runWaits());
        }
        if (kind == CompletionKind::ScreenCapture) {
            weakSelf->isCapturingScreen = false;
            if (!success) {
                weakSelf->showMainWindow();
            }
        }
        weakSelf->finishRun(run, finishArguments(kind, std::move(output), success), success);
    });
}

void AppDelegate::revealInFileManager(const std::string& path) {
    // Desktops have no common way to select one file, so the folder that
    // holds it is opened; a folder is opened itself.
    const QFileInfo item(QString::fromStdString(path));
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    if (platform::Workspace::shared().openURL(QUrl::fromLocalFile(folder))) {
        return;
    }
    // Without a file manager the folder is still of use to a terminal or a
    // file dialog, so its path is given to be copied.
    const platform::Alert alert{QStringLiteral("No file manager could open the folder."),
                                QStringLiteral("Open it in another program:\n\n%1").arg(folder),
                                {QStringLiteral("OK"), QStringLiteral("Copy Path")},
                                0};
    NoteEditing* editor = currentTextEditorViewController();
    platform::AlertPresenter::current().beginSheet(
        alert, editor != nullptr ? editor->window() : nullptr, [folder](int button) {
            if (button == 1) {
                platform::Pasteboard& pasteboard = platform::Pasteboard::general();
                pasteboard.clearContents();
                pasteboard.setString(folder);
            }
        });
}

}  // namespace scrivloom
