#include "Application/Editor/NoteReplacement.h"

#include <QAbstractUndoItem>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "Application/Editor/Note.h"
#include "Application/Editor/NoteSteps.h"

namespace scrivloom {
namespace {

// A change of the note's own line break, as a step of the undo history.
class LineBreakChange final : public QAbstractUndoItem {
public:
    LineBreakChange(Note* note, QString before, QString after)
        : note_(note), before_(std::move(before)), after_(std::move(after)) {}
    void undo() override { note_->lines().setLineBreak(before_); }
    void redo() override { note_->lines().setLineBreak(after_); }

private:
    // The note owns the document that owns this step.
    Note* note_;
    QString before_;
    QString after_;
};

// Whether a slice ending at `at` would cut a "\r\n" or a surrogate pair of
// `text` in two.
bool cutsPair(QStringView text, qsizetype at) {
    return at > 0 && at < text.size() &&
           ((text[at - 1] == u'\r' && text[at] == u'\n') ||
            (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()));
}

// Where a slice of `text` that starts at `from` and takes about `units`
// ends, at most at `end`: after the first line break from there on when one
// comes within a long line's length, so that no line is put in by halves.
qsizetype sliceEnd(QStringView text, qsizetype from, qsizetype end, qsizetype units) {
    if (units >= end - from) {
        return end;
    }
    qsizetype at = from + std::max<qsizetype>(units, 1);
    const qsizetype searched = std::min(end, at + NoteLines::kMaxBlockLength);
    for (qsizetype i = at; i < searched; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            return i + 1;
        }
    }
    while (at < end && cutsPair(text, at)) {
        ++at;
    }
    return at;
}

// The view's length of `text`, where a "\r\n" is one position.
qsizetype viewLength(QStringView text) {
    return text.size() - text.count(u"\r\n");
}

}  // namespace

QString lineBreakOf(QStringView text) {
    // Most notes have no carriage return at all, which a search for one
    // tells far sooner than a look at every character.
    if (!text.contains(u'\r')) {
        return QStringLiteral("\n");
    }
    bool crlf = false;
    bool cr = false;
    bool lf = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                crlf = true;
                ++i;
            } else {
                cr = true;
            }
        } else if (text[i] == u'\n') {
            lf = true;
        }
    }
    if (crlf && !cr && !lf) {
        return QStringLiteral("\r\n");
    }
    if (cr && !crlf && !lf) {
        return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

NoteReplacement::NoteReplacement(Kind kind, QString current, QString text, const ChangedSpan& span,
                                 Note* note, std::optional<ShownPlace> place)
    : kind_(kind),
      current_(std::move(current)),
      text_(std::move(text)),
      note_(note),
      place_(std::move(place)) {
    newEnd_ = text_.size();
    oldEnd_ = current_.size();
    if (kind_ == Kind::ChangedSpan) {
        oldAt_ = span.start;
        oldEnd_ = span.start + span.removed;
        newAt_ = span.start;
        newEnd_ = span.start + span.added;
        viewAt_ = viewLength(QStringView(current_).first(span.start));
    }
}

bool NoteReplacement::step(NoteLines& lines, qsizetype units) {
    QTextDocument* document = lines.document();
    QTextCursor cursor(document);
    if (started_) {
        cursor.joinPreviousEditBlock();
    } else {
        cursor.beginEditBlock();
    }
    if (!started_ && place_ && note_ != nullptr && document->isUndoRedoEnabled()) {
        // First in the step, so that it is undone last, after the pieces.
        document->appendUndoItem(new PlaceStep(note_, *place_));
    }
    if (!started_ && kind_ == Kind::Whole) {
        const QString lineBreak = lineBreakOf(text_);
        if (lineBreak != lines.lineBreak()) {
            // The lines that carry the note's own break write it as the
            // note says, so an undo must give back the kind it replaced.
            document->appendUndoItem(new LineBreakChange(note_, lines.lineBreak(), lineBreak));
            lines.setLineBreak(lineBreak);
        }
    }
    started_ = true;
    const qsizetype oldNext = sliceEnd(current_, oldAt_, oldEnd_, units / 2);
    const qsizetype newNext = sliceEnd(text_, newAt_, newEnd_, units / 2);
    cursor.setPosition(lines.positionOf(viewAt_));
    if (kind_ == Kind::Whole && oldNext == oldEnd_) {
        // The rest of the note, also when its text was not given.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        const qsizetype removed = viewLength(QStringView(current_).sliced(oldAt_, oldNext - oldAt_));
        cursor.setPosition(lines.positionOf(viewAt_ + removed), QTextCursor::KeepAnchor);
    }
    const QStringView added = QStringView(text_).sliced(newAt_, newNext - newAt_);
    const int insertedAt = cursor.selectionStart();
    if (lines.insert(cursor, added) && note_ != nullptr) {
        note_->expectInsertion(lines, insertedAt, text_, newAt_, added.size());
    }
    cursor.endEditBlock();
    if (note_ != nullptr) {
        note_->expectInsertion(lines, 0, {}, 0, 0);
    }
    viewAt_ += viewLength(added);
    oldAt_ = oldNext;
    newAt_ = newNext;
    return oldAt_ == oldEnd_ && newAt_ == newEnd_;
}

}  // namespace scrivloom
