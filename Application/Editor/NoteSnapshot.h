#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace scrivloom {

// The note's text as it was at one moment, taken without copying it, so that
// a save can hand it to another thread while the window goes on. Either a
// text as it is, or pieces of the view's document text (shared with
// NoteMirror.h, which follows the document). In the pieces a block
// separator that stands for one character is that character; one that
// stands for more or for none is U+2029, which stands for the note's own
// line break except where it is listed with what it stands for instead
// (another break, or nothing where a long line was cut). Where no separator
// stands for more or less than one character, the pieces joined are the
// note's text as they are. Immutable and cheap to copy; any thread may read
// it: the pieces share their buffers by Qt's implicit sharing, which keeps
// each buffer for as long as any copy holds it.
class NoteSnapshot {
public:
    // A separator at a document position and what it stands for.
    using Separator = std::pair<qsizetype, QString>;
    // `size` units of `text` from `start`: a stretch of a text that shares
    // its buffer, such as a piece of the note's text as it was read.
    struct Piece {
        QString text;
        qsizetype start = 0;
        qsizetype size = 0;

        QStringView view() const { return QStringView(text).sliced(start, size); }
    };

    // The empty text.
    NoteSnapshot() = default;
    // `text` as it is.
    explicit NoteSnapshot(QString text);
    // The document text held in `pieces`, one after another; `separators`
    // in ascending position; `lineBreak` the note's own.
    NoteSnapshot(std::vector<Piece> pieces, std::vector<Separator> separators, QString lineBreak);

    // The note's text. A text given as it is comes back shared, and so does
    // one whose pieces are all of one text, in order; other pieces are put
    // together here, in one pass over them, on the calling thread.
    QString text() const;
    // Hands `visit` the note's text in order, as views into the pieces and
    // into what their separators stand for, until it returns false (false
    // then): the parts joined are text(), none longer than a piece of the
    // document text. For a reader that can take the note a part at a time,
    // on any thread, without a copy of it.
    bool forEachPart(const std::function<bool(QStringView part)>& visit) const;
    // Whether `other` is this very snapshot (a copy of it), not only one of
    // the same text.
    bool isSharedWith(const NoteSnapshot& other) const {
        return pieces_ == other.pieces_ && text_.isSharedWith(other.text_);
    }

private:
    struct Pieces {
        std::vector<Piece> pieces;
        std::vector<Separator> separators;
        QString lineBreak;
        // The pieces joined are the text.
        bool asTheyAre = false;
    };
    QString text_;
    std::shared_ptr<const Pieces> pieces_;
};

}  // namespace scrivloom
