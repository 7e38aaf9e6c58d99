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
// NoteMirror.h, which follows the document) in which every block separator
// (U+2029) stands for the note's own line break, except those listed with
// what they stand for instead (another break, a joining space or tab, or
// nothing where a long line was cut). Immutable and cheap to copy; any
// thread may read it.
class NoteSnapshot {
public:
    // A block separator at a document position and what it stands for.
    using Separator = std::pair<qsizetype, QString>;

    // The empty text.
    NoteSnapshot() = default;
    // `text` as it is.
    explicit NoteSnapshot(QString text);
    // The document text held in `pieces`, one after another; `separators`
    // in ascending position; `lineBreak` the note's own.
    NoteSnapshot(std::vector<QString> pieces, std::vector<Separator> separators, QString lineBreak);

    // The note's text. A text given as it is comes back shared; document
    // pieces are put together here, in one pass over them, on the calling
    // thread.
    QString text() const;
    // Hands `visit` the note's text in order, as views into the pieces and
    // into what their separators stand for, until it returns false (false
    // then): the parts joined are text(), none longer than a piece of the
    // document text. For a reader that can take the note a part at a time,
    // on any thread, without a copy of it.
    bool forEachPart(const std::function<bool(QStringView part)>& visit) const;

private:
    struct Pieces {
        std::vector<QString> pieces;
        std::vector<Separator> separators;
        QString lineBreak;
    };
    QString text_;
    std::shared_ptr<const Pieces> pieces_;
};

}  // namespace scrivloom
