#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextDocument;

namespace scrivloom {

// Where a line longer than `maxLength` UTF-16 units is cut into pieces of
// about that length: the indexes of the spaces or tabs that end the pieces
// (a piece never ends at whitespace that a combining mark or joiner follows,
// as that would split a character). Each piece ends at the last such
// whitespace in its second half, or, when there is none there, at the first
// one after it. A line without any stays whole.
std::vector<qsizetype> longLineBreaks(QStringView line, qsizetype maxLength);

// The note's lines over the text view's blocks. The text layout lays out a
// whole block again on every change of it, so a line longer than
// kMaxBlockLength is held in several blocks: every block after the first of
// a line stands for the space or tab before it, which its block separator
// takes the place of. Positions in the document and offsets in the note are
// therefore the same. Which character a block stands for is a property of
// its block format, which the document's undo keeps with the block; an
// edit of the text that makes a new line must go through insert() or
// insertLineBreak(), since the document gives a new block the format of
// the block it was made from. Main thread only.
class NoteLines {
public:
    static constexpr qsizetype kMaxBlockLength = 4096;

    explicit NoteLines(QTextDocument* document);

    // The note's own line break, which a line gets unless it was made with
    // another: the one of a note read with a single kind, "\n" otherwise.
    void setLineBreak(const QString& lineBreak) { lineBreak_ = lineBreak; }
    const QString& lineBreak() const { return lineBreak_; }

    // Replaces the cursor's selection with `text` as one edit: its line
    // breaks (every newline character, as the statistics count lines, with
    // "\r\n" one break) make lines, each remembering its break when it is
    // not the note's own, and a line longer than kMaxBlockLength is spread
    // over several blocks. So the caret's line and the gutter's numbers
    // follow the same breaks as the line count.
    void insert(QTextCursor& cursor, QStringView text);
    // Replaces the cursor's selection with a line break.
    void insertLineBreak(QTextCursor& cursor);

    // The note's text between two document positions: between lines the
    // break each line was made with, `lineBreak` where that was the note's own.
    QString text(int from, int to, const QString& lineBreak) const;

    // The whitespace that the separator before `block` stands for, or a null
    // character when a line starts with the block.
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
    qsizetype characterCount(const QTextBlock& block) const;
    // `text`, the document's between two positions, with each line's break.
    QString withBreaks(const QString& text, int from, int to, const QString& lineBreak) const;

    QTextDocument* document_;
    QString lineBreak_ = QStringLiteral("\n");
    bool joined_ = false;
    // Whether some line was ever made with a break other than the note's own.
    bool otherBreaks_ = false;
    // The characters of blocks of a long line, by block and its revision, so
    // that the column of a caret far into a long line is cheap to find.
    mutable std::unordered_map<int, std::pair<int, qsizetype>> characterCounts_;
};

}  // namespace scrivloom
