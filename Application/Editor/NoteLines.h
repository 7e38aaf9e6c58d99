#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Application/Editor/LongLineCuts.h"

class QTextDocument;
class QThread;

namespace scrivloom {

class SilentSeparators;

// The note's lines over the text view's blocks. The text layout lays out a
// whole block again on every change of it, and a long one in time that grows
// with the square of its length, so a line longer than kMaxBlockLength is
// held in several blocks (cut as longLineCuts says), and a block that edits
// make longer than kLongestBlock is cut again. Every block after the first
// of a line stands either for the space or tab before it, which its block
// separator takes the place of, or for nothing, where the line was cut
// between two characters. Document positions are therefore offsets in the
// note but for those silent separators: offsetOf() and positionOf() convert
// (the identity while there are none), and every position handed outside
// the view goes through them. Which character a block stands for is a
// property of its block format, which the document's undo keeps with the
// block; an edit of the text that makes a new line must go through insert()
// or insertLineBreak(), since the document gives a new block the format of
// the block it was made from. A copy follows the same silent separators.
// Main thread only.
class NoteLines {
public:
    static constexpr qsizetype kMaxBlockLength = 4096;
    // Edits may make a block longer than kMaxBlockLength up to this before
    // it is cut again, so that typing at a piece's end does not cut it on
    // every key.
    static constexpr qsizetype kLongestBlock = kMaxBlockLength * 3 / 2;

    explicit NoteLines(QTextDocument* document);

    QTextDocument* document() const { return document_; }
    // Hands what follows the document's changes to `thread`, with the
    // document: for lines made on a worker (DocumentBuild.h). Called on the
    // thread they were made on.
    void moveToThread(QThread* thread);

    // The note's own line break, which a line gets unless it was made with
    // another: the one of a note read with a single kind, "\n" otherwise.
    void setLineBreak(const QString& lineBreak) { lineBreak_ = lineBreak; }
    const QString& lineBreak() const { return lineBreak_; }

    // Replaces the cursor's selection with `text` as one edit: its line
    // breaks (every newline character, as the statistics count lines, with
    // "\r\n" one break) make lines, each remembering its break when it is
    // not the note's own, and a line longer than kMaxBlockLength is spread
    // over several blocks. So the caret's line and the gutter's numbers
    // follow the same breaks as the line count. Answers whether the text
    // went in as it is: no line of it spread over several blocks or given a
    // break of its own, nor a block around it cut, so that the document
    // holds from the change's start its very characters with a block
    // separator for each break.
    bool insert(QTextCursor& cursor, QStringView text);
    // The same for a whole text, which goes in shared, not copied, where it
    // goes in as one piece (a long note read with one kind of line break).
    bool insert(QTextCursor& cursor, const QString& text);
    // Replaces the cursor's selection with a line break.
    void insertLineBreak(QTextCursor& cursor);
    // Cuts `block` as a long line is cut when it is longer than
    // kLongestBlock, as part of an edit block the caller has open, if any;
    // the note's text stays the same, and cursors keep their places in it.
    // Whether it was cut.
    bool cutLongBlock(const QTextBlock& block);

    // A removal of a selection from the start of a block into a later block
    // leaves the later block's format on what remains, and with it what the
    // separator before it stands for (a line break, or a joining space):
    // the block format to put back at the selection's start after such a
    // removal, nothing for any other selection.
    static std::optional<QTextBlockFormat> formatLostByRemoving(const QTextCursor& selection);
    // Puts `format` back on the block at `position` when it lost it, as part
    // of an edit block the caller has open, if any.
    void putBackFormat(int position, const QTextBlockFormat& format);

    // The note's offset of a document position, and the first document
    // position of an offset in the note.
    qsizetype offsetOf(int position) const;
    int positionOf(qsizetype offset) const;

    // The note's text between two document positions: between lines the
    // break each line was made with, `lineBreak` where that was the note's own.
    QString text(int from, int to, const QString& lineBreak) const;

    // Whether `block` goes on the line of the block before it.
    static bool continuesLine(const QTextBlock& block);
    // What the separator before `block` stands for when that is not the
    // note's own line break: a break of its own, the whitespace a long line
    // was cut at, or "" where it was cut between two characters. Nothing for
    // the note's own line break.
    static std::optional<QString> separatorText(const QTextBlock& block);
    // The whitespace that the separator before `block` stands for, or a null
    // character when it stands for none: a line starts with the block, or a
    // long line was cut there between two characters.
    static QChar joinedBy(const QTextBlock& block);
    // Whether some line of this document was ever spread over several
    // blocks; until then every block is a line, and the lookups below are
    // the document's own.
    bool hasJoinedBlocks() const { return joined_; }
    // Whether some line was ever made with a break other than the note's
    // own; a new line must then be made through insertLineBreak().
    bool hasOtherBreaks() const { return otherBreaks_; }

    // The first and the last block of the line that holds `block`.
    QTextBlock lineStart(QTextBlock block) const;
    QTextBlock lineEnd(QTextBlock block) const;
    // The number of the line that holds `block`, from 1.
    int lineNumber(const QTextBlock& block) const;
    // The number of lines; the empty line after a final line break does not
    // count, and an empty note has none.
    int lineCount() const;
    // The first block of line `line` (from 1; at most lineCount()).
    QTextBlock lineBlock(int line) const;
    // The column of `position` in its line, from 1, in characters.
    qsizetype column(int position) const;

private:
    // insert(); `whole`, when given, is `text` as a string of its own.
    bool insertText(QTextCursor& cursor, QStringView text, const QString* whole);
    qsizetype characterCount(const QTextBlock& block) const;
    // `text`, the document's between two positions, with each line's break
    // and each separator of a long line as what it stands for.
    QString withSeparators(QString text, int from, int to, const QString& lineBreak) const;

    QTextDocument* document_;
    QString lineBreak_ = QStringLiteral("\n");
    bool joined_ = false;
    // Whether some line was ever made with a break other than the note's own.
    bool otherBreaks_ = false;
    // The characters of blocks of a long line, by block and its revision, so
    // that the column of a caret far into a long line is cheap to find.
    mutable std::unordered_map<int, std::pair<int, qsizetype>> characterCounts_;
    std::shared_ptr<SilentSeparators> silent_;
};

}  // namespace scrivloom
