#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Application/Commands/CommandItem.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/RunRequest.h"

namespace platform {
class Pasteboard;
}  // namespace platform

namespace scrivloom {

class ActionRegistry;
class CommandPalette;
class CommandRunner;

// Text and files from outside the application: other programs' requests
// (the services, files handed over by a second start), the clipboard
// transform, the text read from standard input, and what became of the
// global hot keys that start them. The one-run rule stays the runner's.
// Owned by the application delegate; the runner, the palette and the
// actions it is made with outlive it. Main thread only.
class OutsideRequests : public QObject {
    Q_OBJECT

public:
    // `frontEditor` answers the editor that outside text goes into, or null;
    // `showMainWindow` brings its window forward.
    // Adds `quickClipboardAction:` to `actions`.
    OutsideRequests(CommandRunner& runner, CommandPalette& palette, ActionRegistry& actions,
                    std::function<NotePane*()> frontEditor, std::function<void()> showMainWindow);

    // ----- Text for the palette: services and the clipboard transform

    // The text a pasteboard offers: the contents of its first file read as
    // UTF-8 (the file's path when it does not read so or is too large for a
    // note) when it holds local files and no text other than their links
    // or paths; else its plain text, else the plain text of its rich text
    // (HTML, else RTF); nothing when it holds none of them, or only an
    // empty text.
    static std::optional<QString> pasteboardText(const platform::Pasteboard& pasteboard);
    // Opens the palette on the pasteboard's text, for another program's
    // request; the picked command runs on it as an outside run
    // (performPickedCommand), after which the application steps aside.
    // Without text nothing opens and the clipboard transform is over.
    void processPasteboard(const platform::Pasteboard& pasteboard);
    // The palette's pick for an outside text: the entry's action runs on the
    // text and its result goes onto the pasteboard; with `stepAside`, the
    // application steps aside after. The text and the way out travel with
    // this request only: refused, it leaves nothing for the next run.
    // Answers what became of it.
    RunOutcome performPickedCommand(const CommandItem& item, const QString& text, bool stepAside = true);
    // The clipboard transform chosen in the application's own window
    // (`quickClipboardAction:`, from the Edit menu or the palette): the
    // palette on the general pasteboard's text, the output back onto it;
    // the window stays, for the person works in it.
    void quickClipboardAction();
    // The clipboard transform of the settings::transformClipboardShortcut()
    // hot key, pressed wherever the person is: as quickClipboardAction(),
    // then the application steps aside as for another program's request.
    void quickClipboardActionFromHotKey();
    // The current outside run came from the clipboard transform; it ends
    // when the run's result has gone out or the palette closes unpicked.
    bool isProccessingClipboard() const { return isProccessingClipboard_; }
    // An outside text is being offered to the palette: the activation the
    // palette causes must neither pull nor show the note.
    bool isProcessingService() const { return isProcessingService_; }
    void setProcessingService(bool processing) { isProcessingService_ = processing; }

    // ----- Text and files into the note

    // Why text or files from outside cannot go into the note now: the
    // paragraph rearranging covers it, and the note takes no change until
    // the new order is saved or cancelled. Nothing when
    // they can. The three below refuse for this reason, leave the note as it
    // is and answer it, so that the sender knows its text did not go in;
    // they answer nothing once it went in.
    std::optional<QString> outsideTextRefusal() const;
    // Puts the pasteboard's text into the note by settings::defaultAction()
    // (as one undoable edit, recorded in the history as a run's result is)
    // and shows the main window. A text the note refuses (more than it may
    // hold) is said in the window's bar, which takes no keys, and answered.
    // Here and in the two below, a history preview on show ends before the
    // note changes.
    std::optional<QString> sendTextToNote(const platform::Pasteboard& pasteboard);
    // The pasteboard's first file: audio and video are transcribed, images
    // recognised, anything else replaces the note when it reads as UTF-8
    // text. A file that cannot be read, or whose text is more than the note
    // may hold, leaves the note alone, and the answer says why.
    std::optional<QString> openFileFromService(const platform::Pasteboard& pasteboard);
    // Files given on the command line or handed over by a second start or
    // the desktop: the first audio or video file is transcribed, else the
    // first image is recognised; otherwise the readable files, joined by
    // line feeds, replace the note as one undoable edit. Files that cannot
    // be read are skipped and told on standard error and on the window;
    // when none can be read, or their join is more than the note may hold
    // (Note::largestText), the note is left alone, and the window and the
    // answer say why.
    std::optional<QString> openFiles(const QStringList& paths);

    // ----- Standard input

    // When set, the editor shows this text instead of the note file, and
    // quitting prints it instead of saving. (The C library owns the name
    // `stdin`.) Set by a start with "--stdin".
    const std::optional<QString>& stdinText() const { return stdinText_; }
    void setStdinText(std::optional<QString> text) { stdinText_ = std::move(text); }
    // Where the edited text is printed: the process's standard output as it
    // was at launch (1 until set).
    void setStandardInputTextOutput(int output) { standardInputTextOutput_ = output; }
    // While standard input is edited: prints the editor's text and one line
    // feed to the output, once, however the application ends (the quit
    // action, a signal, its last window closed).
    void printStandardInputText();

    // ----- Global hot keys

    // What became of each global hot key at the latest binding.
    const HotKeyBindings& hotKeyBindings() const { return hotKeyBindings_; }
    void setHotKeyBindings(HotKeyBindings bindings) { hotKeyBindings_ = std::move(bindings); }
    // At least one global hot key works now.
    bool aHotKeyIsBound() const;

private:
    // Opens the palette on `pasteboard`'s text (see processPasteboard()).
    void offerToPalette(const platform::Pasteboard& pasteboard, bool stepAside);
    // openFiles() but for the window: answers why the note was left alone.
    std::optional<QString> openReadableFiles(const QStringList& paths);
    // Says `words` in the front editor's bar (NotePane::tellUnasked), if a window shows it.
    void sayInWindow(const QString& words) const;

    CommandRunner* runner_;
    CommandPalette* palette_;
    const ActionRegistry* actions_;
    std::function<NotePane*()> frontEditor_;
    std::function<void()> showMainWindow_;
    bool isProccessingClipboard_ = false;
    bool isProcessingService_ = false;
    std::optional<QString> stdinText_;
    int standardInputTextOutput_ = 1;
    bool standardInputTextPrinted_ = false;
    HotKeyBindings hotKeyBindings_;
};

}  // namespace scrivloom
