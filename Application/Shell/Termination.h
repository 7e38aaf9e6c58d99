#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "Application/Editor/NotePane.h"
#include "Application/Editor/UnreadableNotes.h"

namespace scrivloom {

class DataHelper;
class OutsideRequests;

// How the application ends: the quit waits for the note's save, prints
// edited standard input instead, and asks before a note that could not be
// saved is lost. Owned by the application delegate; the outside requests
// and the callbacks it is made with outlive it. Main thread only.
class Termination : public QObject {
    Q_OBJECT

public:
    // `frontEditor` answers the editor whose note is saved, or null;
    // `dataHelper` the note's sync; `showMainWindow` brings the editor's
    // window back for the question.
    Termination(std::function<NotePane*()> frontEditor, std::function<DataHelper&()> dataHelper,
                std::function<void()> showMainWindow, OutsideRequests& outside);

    enum class TerminateReply { Now, Later };
    // What a request to quit answers. Text from standard input is printed
    // to standard output instead of being saved. Otherwise the note is
    // written when it has unsaved changes (sync on or off) or sync is
    // ready, every window but the note's closes, and the answer is Later:
    // the quit goes on when the save ended, kQuitTimeout seconds from now at
    // the latest, unless the note file could not take changes the note had
    // when the quit began: then it asks before the text is lost
    // (askBeforeLosingNote). The note's window stays on show until the
    // application ends, and the note takes the keys typed meanwhile; the
    // end's save writes them.
    TerminateReply shouldTerminate();
    static constexpr double kQuitTimeout = 5.0;
    // Asks, in the bar of the editor's window (NotePane::askUnasked), what
    // becomes of a note that could not be saved (`failure` says why) before
    // the application ends. The question comes once the quit's save ended,
    // which may be seconds after the person asked for the quit, or a signal
    // did: it takes no keys, and the note takes the typing meanwhile. Each
    // answer acts on the note's text as it is when pressed: "Save
    // Elsewhere…" writes it to a file the person picks and then quits,
    // asking again when that fails too; "Copy to Clipboard" copies it and
    // stays, so it can be pasted somewhere safe; "Quit Anyway" quits (for a
    // signal's quit, the copy the question names has taken the typing
    // meanwhile as it came, or a copy of its own, which the next start
    // names, takes it now); "Cancel" calls the quit off and
    // goes back to the note, whose text stays unsaved for the editor's next
    // save to try again. Cancelling the file panel stays as well. Should one
    // of the editor's saves write the note while the question is shown (room
    // was made), nothing is lost any more: the question goes away and the
    // quit goes on.
    void askBeforeLosingNote(const std::string& failure);
    // True while that question (or its file panel) is open; quitting again
    // meanwhile does nothing.
    bool isAskingBeforeQuit() const { return askingBeforeQuit_; }
    // The session is ending, and its manager asks the application to keep
    // its data first: writes the note's unsaved changes now, waiting for the
    // write, and answers why the note file could not take them; nothing when
    // it could, or there was nothing to write (text from standard input is
    // printed at the quit instead). The caller then asks with
    // askBeforeLosingNote while the session still waits for it.
    std::optional<std::string> saveForSessionEnd();
    // Ends a quit answered Later; nothing when none is pending.
    void replyToApplicationShouldTerminate(bool terminate);
    bool isTerminationPending() const { return terminationPending_; }

signals:
    // The note that a signal's quit would lose is kept: the process may
    // end with nothing more to do.
    void noteKeptForQuit();
    // The question called the quit off: the application goes on.
    void quitCalledOff();

public:
    // The quit action: asks shouldTerminate and ends the application when
    // it answers Now.
    void terminate();
    // The quit that a termination signal asks for (a logout, a service
    // manager's stop, Ctrl+C in a terminal). As terminate, except that a
    // note its file would not take is first kept where it can be
    // (DataHelper::keepNoteNotSavedForQuestion) before the question: the
    // same signal again ends the process, and a session's end follows its
    // signal with SIGKILL, before anyone may have answered. The question
    // then says where the copy is; the next start says it, should the
    // process end before the question was answered. Once the copy is kept,
    // noteKeptForQuit is emitted; should the question call the quit off,
    // quitCalledOff is, and the next signal asks for a quit of its own.
    void terminateForSignal();
    // A signal that comes while the question of an earlier quit is on show
    // keeps the copy then, and the question says where it is from then on.
    // The signal that asked for the quit under way came again before the
    // copy was kept: its sender will not wait for an answer. The note is
    // saved, or kept when its file would not take it, and the application
    // ends.
    void endForSignalAgain();
    // Replaces how the application ends (tests); an empty function puts back
    // the end of the event loop.
    void setExitApplication(std::function<void()> exitApplication) {
        exitApplication_ = std::move(exitApplication);
    }

private:
    void exitApplication();
    // The quit's save ended (or its time is up) with `failure`, or nothing
    // when the note file holds the text.
    void quitSaveEnded(const std::optional<std::string>& failure);
    // Keeps the note, which its file would not take (`failure`), before the
    // question of a quit a signal asked for; once per such quit.
    void keepBeforeAsking(const std::string& failure);
    // The question asked for `failure`, which said the copy `said`, was
    // answered with `answer`.
    void quitQuestionAnswered(int answer, const std::string& failure,
                              const std::optional<KeptNoteText>& said);
    // Writes the note's text as it is now over the copy kept before the
    // question on show, when it changed since; where that copy was kept
    // earlier, keeps the text in a copy of its own instead and asks again,
    // naming it.
    void rewriteKeptCopy();
    // Ends the question without quitting: the application goes on as
    // before the quit.
    void stayAfterQuestion();
    // The note was saved while the question was shown: takes the question
    // away and quits.
    void quitOnceSaved();
    NotePane* currentTextEditorViewController() const { return frontEditor_(); }
    DataHelper& dataHelper() const { return dataHelper_(); }
    void showMainWindow() const { showMainWindow_(); }

    std::function<NotePane*()> frontEditor_;
    std::function<DataHelper&()> dataHelper_;
    std::function<void()> showMainWindow_;
    OutsideRequests* outside_;
    std::function<void()> exitApplication_;
    bool terminationPending_ = false;
    // The note had unsaved changes when the quit under way began.
    bool unsavedAtQuit_ = false;
    bool askingBeforeQuit_ = false;
    // A signal asked for the quit under way: a note its file would not
    // take is kept before the question.
    bool keepsBeforeAsking_ = false;
    // The copy kept so, for the question to say, and the text it holds.
    std::optional<KeptNoteText> keptBeforeAsking_;
    QString textKeptBeforeAsking_;
    // That copy was kept earlier (for another cause, or an earlier end)
    // and held the text already: the quit neither writes it over nor takes
    // it off the list.
    bool keptEarlier_ = false;
    // Why the note file would not take the text, as the question on show
    // says.
    std::string askedFor_;
    // Hears the editor's saves while the question is shown.
    QMetaObject::Connection savedWhileAsking_;
    // Hears the note's changes while the question that names a copy is
    // shown; a rewrite of the copy is on its way.
    QMetaObject::Connection typedWhileAsking_;
    bool copyRewriteDue_ = false;
    // Whether closing the last window ended the application before the
    // quit turned that off.
    bool quitOnLastWindowClosed_ = true;
};

}  // namespace scrivloom
