#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Application/Editor/NoteSnapshot.h"

class QTextBlock;
class QTextDocument;

namespace scrivloom {

class NoteLines;

// A copy of a document's text that follows its every change, held in pieces
// of at most kPieceLength UTF-16 units, so that snapshot() shares the pieces
// instead of copying the text out of the document: a save of a long note
// then costs the window the same as one of a short note. An edit copies only
// the pieces it touches (one or two for a key), and a piece that a snapshot
// still holds is left to it. Alongside, the block separators that do not
// stand for the note's own line break are kept with what they stand for.
//
// A separator that stands for one character is held as that character (the
// note's own break too, when it is one character), so that the copy of a
// note whose separators all do is the note's text itself: its pieces are
// then slices of the note's own text (share()), not a second text beside
// it. One that stands for more or for none (a "\r\n", a long line cut
// between two characters) is held as U+2029; the pieces around it are
// shared all the same, the ones that hold it are copies.
//
// Follows the document's contentsChange, and takes the whole text again
// should a change ever not add up. A child of the document, gone with it.
// Main thread only; the snapshots it gives are for any thread.
class NoteMirror : public QObject {
public:
    static constexpr qsizetype kPieceLength = qsizetype(1) << 15;

    // What the separator before a block stands for: nothing for the note's
    // own line break, else its text (empty for a cut between two characters).
    using SeparatorText = std::function<std::optional<QString>(const QTextBlock&)>;

    // Follows `document`, whose own line break is "\n" until told otherwise.
    NoteMirror(QTextDocument* document, SeparatorText separatorText);
    // Follows `document`, which `lines` have just filled with `text`: the
    // copy is cut from `text` itself, sharing it, instead of read back out of
    // the document, which cost as much again as putting a long note in. Only
    // where some line is cut between two characters is the document read.
    NoteMirror(QTextDocument* document, SeparatorText separatorText, const QString& text,
               const NoteLines& lines);

    // Told by whoever makes the change under way that it puts `length`
    // units of `text` from `from` in at `position` as they are, each
    // `lineBreak` a block separator (as NoteLines::insert answers; an empty
    // length: nothing is known of the next change): the change then takes
    // its text from here, sharing it where it can, instead of reading it
    // back out of the document, which cost a long replacement as much again
    // as the document's own work, and looks for separators of another kind
    // only at the change's ends. A change that turns out otherwise is read
    // from the document as any other.
    void expectInsertion(int position, const QString& text, qsizetype from, qsizetype length,
                         const QString& lineBreak);

    // The document's text as it is now, with `lineBreak` for the note's own
    // line break. Costs the number of pieces, not the length of the text.
    NoteSnapshot snapshot(const QString& lineBreak);
    // The same text in one string, which the pieces share from then on.
    QString text(const QString& lineBreak);
    // `text` is the note's text now (`lineBreak` its own): every piece equal
    // to its place in it shares it from now on, and lets go of the text it
    // held, so that the copy and a text taken anew never stand as two whole
    // texts side by side. `joinedFrom`, when given, is the snapshot `text`
    // was joined from: while the copy is still that snapshot, nothing is
    // compared.
    void share(const QString& text, const QString& lineBreak, const NoteSnapshot* joinedFrom = nullptr);

    // The document's revision whose text the copy holds. The document counts
    // an edit block as a revision from its start but tells its change only at
    // its end: until then this is the revision before it, so that whoever
    // reads the text meanwhile (a clipboard watcher woken by a cut) gets a
    // text and a revision that belong together.
    int revision() const { return revision_; }

private:
    using Piece = NoteSnapshot::Piece;

    void contentsChanged(int position, int removed, int added);
    // Takes the document's whole text again.
    void takeWholeText();
    // Takes `text`, whose every line break stands for a block separator, as
    // the document's; false when it does not add up to the document's
    // length or some separator in it stands for more or less than one unit.
    bool takeText(const QString& text, const NoteLines& lines);
    // The document's characters from `from` to `to` as the copy holds them.
    QString heldText(int from, int to) const;
    // What the copy holds for a separator that stands for `text`.
    QChar heldSeparator(const std::optional<QString>& text) const;
    // Holds the note's own separators as `lineBreak` asks.
    void takeLineBreak(const QString& lineBreak);
    // Puts `inserted` (`size` units) in place of `removed` units at `at`.
    void replace(qsizetype at, qsizetype removed, std::vector<Piece> inserted, qsizetype size);
    // Adds the separators from `from` to `to` (document positions) that do
    // not stand for the note's own line break, where none is held.
    void scanSeparators(int from, int to);
    // Holds the separator at document position `position`, if one is
    // there, as heldSeparator() says: a change of a block's format changes
    // what the separator before it stands for.
    void holdSeparatorAt(qsizetype position);
    // Whether the copy holds `text` from `at` on.
    bool holds(qsizetype at, QStringView text) const;
    // The piece that holds `position`, or the last one, and where it starts.
    std::pair<std::size_t, qsizetype> pieceAt(qsizetype position) const;
    // The document's length without its final block separator.
    qsizetype documentLength() const;

    QTextDocument* document_;
    int revision_ = 0;
    SeparatorText separatorText_;
    std::vector<Piece> pieces_;
    qsizetype length_ = 0;
    std::vector<NoteSnapshot::Separator> separators_;
    // The note's own line break as the pieces hold it.
    QString lineBreak_ = QStringLiteral("\n");
    // The last snapshot given, while the copy is still that.
    std::optional<NoteSnapshot> taken_;
    // What expectInsertion() said the next change puts in, in the
    // document's form, and where.
    struct Insertion {
        int position = 0;
        std::vector<Piece> pieces;
        qsizetype size = 0;
        QString lineBreak;
    };
    std::optional<Insertion> expected_;
};

}  // namespace scrivloom
