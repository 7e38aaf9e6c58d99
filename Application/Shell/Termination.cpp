#include "Application/Shell/Termination.h"

#include <QGuiApplication>
#include <QPointer>

#include "Application/Editor/DataHelper.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

Termination::Termination(std::function<NotePane*()> frontEditor, std::function<DataHelper&()> dataHelper,
                         std::function<void()> showMainWindow, OutsideRequests& outside)
    : frontEditor_(std::move(frontEditor)),
      dataHelper_(std::move(dataHelper)),
      showMainWindow_(std::move(showMainWindow)),
      outside_(&outside) {}

Termination::TerminateReply Termination::shouldTerminate() {
    NotePane* editor = currentTextEditorViewController();
    if (outside_->stdinText() && editor != nullptr) {
        outside_->printStandardInputText();
        return TerminateReply::Now;
    }
    if (editor == nullptr) {
        return TerminateReply::Now;
    }
    // Unsaved changes are written whether sync is on or not: typing and
    // quitting at once must lose nothing.
    if (!editor->isDirty() && !dataHelper().readyToSync) {
        return TerminateReply::Now;
    }
    terminationPending_ = true;
    unsavedAtQuit_ = editor->isDirty();
    QPointer<Termination> weakSelf(this);
    editor->saveNote([weakSelf](const SaveResult& result) {
        platform::Dispatch::main().async([weakSelf, result] {
            if (weakSelf) {
                weakSelf->quitSaveEnded(result.failure);
            }
        });
    });
    // Closing the last window must not end the application before the save.
    quitOnLastWindowClosed_ = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The note's window stays until the quit ends, and takes the keys typed
    // meanwhile (the end's save writes them): hidden, it would send them to
    // no window, and a quit that asks would bring it back without them. A
    // signal asks for a quit while the person may be typing.
    ScrivloomApplication::closeWindowsToQuit(editor->hostWindow());
    // The upload is what may take long; a note file that could not take the
    // text is never let go without asking, however long the upload takes.
    platform::Dispatch::main().asyncAfter(kQuitTimeout, [weakSelf] {
        if (weakSelf) {
            weakSelf->quitSaveEnded(weakSelf->dataHelper().writeFailure());
        }
    });
    return TerminateReply::Later;
}

std::optional<std::string> Termination::saveForSessionEnd() {
    NotePane* editor = currentTextEditorViewController();
    if (editor == nullptr || outside_->stdinText() || !editor->isDirty()) {
        return std::nullopt;
    }
    editor->saveNote({});
    dataHelper().waitForSaves();
    return dataHelper().writeFailure();
}

void Termination::quitSaveEnded(const std::optional<std::string>& failure) {
    if (!terminationPending_) {
        return;
    }
    // A note with nothing unsaved when the quit began loses nothing to a
    // save that failed (one made for the upload): its file holds what it
    // shows, or is a file this run left unread, which no save writes over.
    // Asking would say that changes are lost where none were made.
    if (!failure || !unsavedAtQuit_) {
        replyToApplicationShouldTerminate(true);
        return;
    }
    // The quit waits for the person's answer, not for the timeout.
    terminationPending_ = false;
    keepBeforeAsking(*failure);
    askBeforeLosingNote(*failure);
}

void Termination::keepBeforeAsking(const std::string& failure) {
    NotePane* editor = currentTextEditorViewController();
    if (!keepsBeforeAsking_ || keptBeforeAsking_ || editor == nullptr) {
        return;
    }
    textKeptBeforeAsking_ = editor->noteText();
    keptBeforeAsking_ =
        dataHelper().keepNoteNotSavedForQuestion(textKeptBeforeAsking_, failure, &keptEarlier_);
    if (keptBeforeAsking_) {
        emit noteKeptForQuit();
    }
}

void Termination::replyToApplicationShouldTerminate(bool terminate) {
    if (!terminationPending_) {
        return;
    }
    terminationPending_ = false;
    if (terminate) {
        exitApplication();
    }
}

void Termination::terminate() {
    if (terminationPending_ || askingBeforeQuit_) {
        return;
    }
    if (shouldTerminate() == TerminateReply::Now) {
        exitApplication();
    }
}

void Termination::terminateForSignal() {
    keepsBeforeAsking_ = true;
    // Asked while the question of an earlier quit is open, which does not
    // name the copy: it is made now, and the question, asked again, says
    // where it is (as the next start would, should the process end first).
    if (askingBeforeQuit_) {
        if (const std::optional<std::string> failure = dataHelper().writeFailure()) {
            const bool keptBefore = keptBeforeAsking_.has_value();
            keepBeforeAsking(*failure);
            if (!keptBefore && keptBeforeAsking_) {
                askBeforeLosingNote(*failure);
            }
        }
        return;
    }
    terminate();
}

void Termination::endForSignalAgain() {
    keepsBeforeAsking_ = true;
    // The quit under way ends here, whatever its save answers.
    terminationPending_ = false;
    NotePane* editor = currentTextEditorViewController();
    if (editor != nullptr && !outside_->stdinText()) {
        // The quit's own save may still be on its way: this one goes after
        // it, and is waited for.
        if (editor->isDirty()) {
            editor->saveNote({});
        }
        dataHelper().waitForSaves();
        if (const std::optional<std::string> failure = dataHelper().writeFailure(); failure) {
            keepBeforeAsking(*failure);
        }
    }
    exitApplication();
}

void Termination::exitApplication() {
    if (exitApplication_) {
        exitApplication_();
    } else {
        ScrivloomApplication::quitAsDecided();
    }
}

}  // namespace scrivloom
