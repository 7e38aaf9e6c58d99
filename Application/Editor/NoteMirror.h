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
// Follows the document's contentsChange, and takes the whole text again
// should a change ever not add up. A child of the document, gone with it.
// Main thread only; the snapshots it gives are for any thread.
class NoteMirror : public QObject {
public:
    static constexpr qsizetype kPieceLength = qsizetype(1) << 15;

    // What the separator before a block stands for: nothing for the note's
    // own line break, else its text (empty for a cut between two characters).
    using SeparatorText = std::function<std::optional<QString>(const QTextBlock&)>;

    NoteMirror(QTextDocument* document, SeparatorText separatorText);
    // Follows `document`, which `lines` have just filled with `text`: the
    // copy is cut from `text` itself instead of read back out of the
    // document, which cost as much again as putting a long note in. Only
    // where some line is spread over several blocks or ends in another
    // break than the note's own is the document read.
    NoteMirror(QTextDocument* document, SeparatorText separatorText, const QString& text,
               const NoteLines& lines);

    // Told by whoever makes the change under way that it puts `text` in at
    // `position` as it is, each `lineBreak` a block separator (as
    // NoteLines::insert answers; an empty text: nothing is known of the
    // next change): the change then takes its text from here
    // instead of reading it back out of the document, which cost a long
    // replacement as much again as the document's own work, and looks for
    // separators of another kind only at the change's ends. A change that
    // turns out otherwise is read from the document as any other.
    void expectInsertion(int position, QStringView text, const QString& lineBreak);

    // The document's text as it is now, with `lineBreak` for the note's own
    // line break. Costs the number of pieces, not the length of the text.
    NoteSnapshot snapshot(const QString& lineBreak) const;

private:
    void contentsChanged(int position, int removed, int added);
    // Takes the document's whole text again.
    void takeWholeText();
    // Takes `text`, whose every line break is `lineBreak` and stands for a
    // block separator, as the document's; false when it does not add up to
    // the document's length.
    bool takeText(const QString& text, const QString& lineBreak);
    // The document's characters from `from` to `to`, block separators as
    // U+2029.
    QString documentText(int from, int to) const;
    // Puts `text` in place of `removed` units at `at`.
    void replace(qsizetype at, qsizetype removed, const QString& text);
    // Adds the separators from `from` to `to` (document positions) that do
    // not stand for the note's own line break, where none is held.
    void scanSeparators(int from, int to);
    // The document's length without its final block separator.
    qsizetype documentLength() const;

    QTextDocument* document_;
    SeparatorText separatorText_;
    std::vector<QString> pieces_;
    qsizetype length_ = 0;
    std::vector<NoteSnapshot::Separator> separators_;
    // What expectInsertion() said the next change puts in, in the
    // document's form, and where.
    struct Insertion {
        int position = 0;
        QString text;
    };
    std::optional<Insertion> expected_;
};

}  // namespace scrivloom
