#pragma once

#include <QString>
#include <optional>

#include "Platform/Text/TextRange.h"

namespace scrivloom {

class NoteTextView;

// The note as a document: the one door through which code changes its text.
// It fronts the text view's document, which holds the text, its undo steps
// and its revision (NoteTextView: a long text comes in and is replaced by
// slices). A run's result, a restore from the history, another program's
// text, recognised text, a text pulled by sync, New Text, an opened or
// dropped file and a new order of paragraphs all come through here; typing
// reaches the document through the view, which the hold makes read-only too.
//
// The hold: while the paragraph rearranging covers the note, every change
// is refused, with the reason the person is shown, and nothing waits to be
// replayed over the new order (a change kept for later would land at
// places the new order has moved). A preview of an earlier text is no hold:
// the actions that would change the note are refused meanwhile (refusal()),
// but text from outside ends the preview first and then goes in.
//
// Owned by the editor pane with the view it fronts. Main thread only.
class Note {
public:
    // The reasons given for a refused change.
    static const QString kRearrangingRefusal;
    static const QString kPreviewRefusal;
    // The history titles of whole-note changes from outside (replaceFromOutside).
    static const QString kOpenedFileTitle;
    static const QString kNewTextTitle;
    static const QString kOutsideTextTitle;
    static const QString kRecognizedTextTitle;

    explicit Note(NoteTextView& view);

    // ----- Reading

    // The whole text; a note still loading is put in whole first.
    QString text() const;
    // Moves on with every change of the text and with nothing else.
    unsigned long long revision() const;

    // ----- The hold

    // Why an action that changes the note is refused now: the rearranging,
    // or a preview shown in the note's place; nothing: it goes in.
    std::optional<QString> refusal() const;
    // From now on every change is refused, and keys do not reach the text.
    void hold();
    // Ends the hold: `order`, when given, becomes the note first (one
    // undoable edit, saved like typing), and the view takes keys again.
    void release(const std::optional<QString>& order);
    bool isHeld() const { return held_; }

    // ----- Edits: each answers why it was refused, or nothing once made.

    // Replaces `range` (positions where every line break counts as one)
    // with `text` as one undoable edit saved like typing; the caret ends
    // after the new text.
    std::optional<QString> insert(const QString& text, platform::TextRange range);
    // Makes `text` the whole note the same way: only where it differs is
    // replaced (a long change in slices), and a text equal to the note is no
    // edit at all.
    std::optional<QString> replaceAll(const QString& text);
    // The same, where `current` is text() now, so it is not taken twice.
    std::optional<QString> replaceChanged(const QString& current, const QString& text);
    // A whole-note change that does not come from the person's typing or a
    // run (another program's text, an opened or dropped file, New Text):
    // made as replaceAll, and recorded in the run history under `title`, as
    // a run's result is, so that Restore brings the old note back.
    std::optional<QString> replaceFromOutside(const QString& text, const QString& title);

private:
    NoteTextView& view_;
    bool held_ = false;
};

}  // namespace scrivloom
