#pragma once

#include <QString>
#include <QStringView>
#include <limits>
#include <optional>

#include "Application/Editor/ChangedSpan.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/ShownPlace.h"

namespace scrivloom {

class Note;

// The one kind of line break `text` uses: "\r\n" or "\r" when every break is
// one of those, else "\n". Lines made with another break remember theirs.
QString lineBreakOf(QStringView text);

// Puts a new text into the note's document as one undoable edit, all at once
// or a slice at a time: a long replacement holds the window for as long as
// the document takes it in, so the view makes it in slices between which the
// window is drawn and answers. Each slice takes out the next part of what
// is replaced and puts in the next part of the new text where the slices
// before left off, so that the caret, the scroll position and the undo step
// end as the replacement made at once leaves them. Slices end after a line
// break where one is near, and never inside a "\r\n" or a surrogate pair.
// Between slices nothing else may edit the document. Main thread only.
class NoteReplacement {
public:
    enum class Kind {
        // The span of `current` where it differs from `text` is replaced.
        ChangedSpan,
        // The whole text is replaced; with another kind of line break than
        // the note's own, the change of kind is part of the undo step.
        Whole,
    };

    // `current` is the note's text now as Note::text() gives it (for Whole
    // it may be empty when the replacement is made at once), `span` where it
    // differs from `text` (ChangedSpan only), `note` the one whose lines an
    // undo of a change of line break acts on, and `place` where the note
    // was shown, for the undo to show it there again (PlaceStep).
    NoteReplacement(Kind kind, QString current, QString text, const ChangedSpan& span, Note* note,
                    std::optional<ShownPlace> place = std::nullopt);

    // Makes the next slice of about `units` UTF-16 units (taken out and put
    // in), within one undo step with the slices before; true once the whole
    // replacement is made. With the default it is made at once.
    bool step(NoteLines& lines, qsizetype units = std::numeric_limits<qsizetype>::max());

    // The text the note becomes.
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString current_;
    QString text_;
    Note* note_;
    std::optional<ShownPlace> place_;
    // Where the next slice starts in `current_` and in `text_`, where each
    // one's part ends, and the view's offset (a "\r\n" counted once) that the
    // next slice goes to.
    qsizetype oldAt_ = 0;
    qsizetype oldEnd_ = 0;
    qsizetype newAt_ = 0;
    qsizetype newEnd_ = 0;
    qsizetype viewAt_ = 0;
    bool started_ = false;
};

}  // namespace scrivloom
