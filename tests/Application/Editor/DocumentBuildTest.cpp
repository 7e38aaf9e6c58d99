/*
 * Tests that a note's document built by DocumentBuild matches one filled on the spot by
 * NoteLines::insert, and that the last lines of a long note start in the right place. The first
 * test builds both documents for each row of line-break styles and long lines. It then compares
 * their raw text, their blocks with separators, their line counts, the text read back through the
 * lines and the mirror, and the layout. The second test checks only the positions that
 * firstLinesEnd and lastLinesStart return.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/NoteLines.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NoteReplacement.h"
#include "Application/Editor/ScrivloomLayoutManager.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::hexLine;
using editor_test::longLine;
using scrivloom::DocumentBuild;
using scrivloom::NoteLines;

// What a document's blocks hold: each one's text and what the separator
// before it stands for.
struct BlockSeen {
    QString text;
    // Left empty for the first block, because blocksOf asks for a separator only for blocks after
    // position 0.
    std::optional<QString> separator;
    bool operator==(const BlockSeen&) const = default;
};

// gtest finds this by name to print BlockSeen values when a comparison of block vectors fails.
void PrintTo(const BlockSeen& block, std::ostream* out) {
    *out << '"' << block.text.toStdString() << '"';
    if (block.separator) {
        *out << " after \"" << block.separator->toStdString() << '"';
    }
}

std::vector<BlockSeen> blocksOf(const QTextDocument& document) {
    std::vector<BlockSeen> blocks;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        blocks.push_back(
            {block.text(), block.position() > 0 ? NoteLines::separatorText(block) : std::nullopt});
    }
    return blocks;
}

// A note's whole document built on a worker holds the lines NoteLines puts
// in a document on the spot, with the same breaks, cuts and line count, and
// its mirror reads as the text itself, whatever its line breaks and lines.
TEST(DocumentBuildTest, TheBuiltDocumentHoldsTheLinesPutInOnTheSpot) {
    // Each U+1F600 takes two UTF-16 units, so smiles is 2 * kMaxBlockLength units long while
    // holding only kMaxBlockLength characters.
    const qsizetype longest = NoteLines::kMaxBlockLength;
    QString smiles;
    for (qsizetype i = 0; i < longest; ++i) {
        smiles += QStringLiteral("\U0001F600");
    }
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"line feeds", QStringLiteral("alpha\nbeta\n\ngamma")},
        {"a final line feed", QStringLiteral("alpha\nbeta\n")},
        {"only a line feed", QStringLiteral("\n")},
        {"empty", QString()},
        {"carriage returns and line feeds", QStringLiteral("alpha\r\nbeta\r\n\r\ngamma\r\n")},
        {"carriage returns", QStringLiteral("alpha\rbeta\r\rgamma")},
        {"mixed breaks", QStringLiteral("a\nb\r\nc\rd\n\re\r\n")},
        {"other newline characters", QStringLiteral("a\u2028b\u0085c\vd\fe\u2029f\n")},
        {"a long line with spaces", longLine(3 * longest + 17) + QStringLiteral("\nshort\n")},
        {"a long line without whitespace", QStringLiteral("before\n") + hexLine(2 * longest + 5)},
        {"a long line of surrogate pairs", smiles + u'\n' + smiles},
        {"long lines with carriage returns",
         longLine(2 * longest + 3) + QStringLiteral("\r\n") + hexLine(longest + 1) + QStringLiteral("\r\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString lineBreak = scrivloom::lineBreakOf(row.text);

        QTextDocument spot;
        // The layout manager is set before any text goes in, so the on-the-spot document is laid
        // out as the built one is.
        spot.setDocumentLayout(new scrivloom::ScrivloomLayoutManager(&spot));
        NoteLines spotLines(&spot);
        spotLines.setLineBreak(lineBreak);
        QTextCursor cursor(&spot);
        spotLines.insert(cursor, QStringView(row.text));

        DocumentBuild build(row.text, {0, spot.defaultFont(), spot.defaultTextOption(), 1.6, lineBreak, true},
                            {});
        // The built document is wrapped in a unique_ptr so each row's document is deleted at the
        // end of its iteration.
        const DocumentBuild::Built built = build.take();
        const std::unique_ptr<QTextDocument> document(built.document);

        // firstDifference is expected to give -1 here, meaning the two texts have no differing
        // position.
        EXPECT_EQ(editor_test::firstDifference(document->toRawText(), spot.toRawText()), -1);
        EXPECT_EQ(blocksOf(*document), blocksOf(spot));
        EXPECT_EQ(built.lines.lineCount(), spotLines.lineCount());
        EXPECT_EQ(built.lines.lineCount(), scrivloom::linesOf(row.text));
        // characterCount counts the final paragraph separator, so one less covers exactly the
        // note's text.
        EXPECT_EQ(editor_test::firstDifference(built.lines.text(0, document->characterCount() - 1, lineBreak),
                                               row.text),
                  -1);
        ASSERT_NE(built.mirror, nullptr);
        EXPECT_EQ(editor_test::firstDifference(built.mirror->snapshot(lineBreak).text(), row.text), -1);
        // The layout handed back must be the one the built document itself uses.
        EXPECT_EQ(built.layout, document->documentLayout());
    }
}

}  // namespace

// A long note's last lines, shown after its first ones while the lines
// between are built, start a line about kFirstLoadLength units before the
// end ("\r\n" being one break), after at least one line between; a note with
// no such place shows its first lines alone.
TEST(DocumentBuildTest, TheLastLinesOfALongNoteStartALineAfterTheFirstLines) {
    const qsizetype first = scrivloom::kFirstLoadLength;
    const QString line = QStringLiteral("a line of the note\n");
    const struct {
        const char* name;
        QString text;
        bool shown;
    } rows[] = {
        {"lines ending in \\n", line.repeated(8 * first / line.size()), true},
        {"lines ending in \\r\\n", QStringLiteral("a line of the note\r\n").repeated(8 * first / line.size()),
         true},
        {"one line between",
         line.repeated(first / line.size() + 1) + line + line.repeated(first / line.size()), true},
        {"too short for lines between", line.repeated(first / line.size() / 2), false},
        {"first lines ending inside a line", longLine(4 * first), false},
        {"a last line too long", line.repeated(8 * first / line.size()) + longLine(2 * first), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype firstEnd = scrivloom::firstLinesEnd(row.text);
        // Given firstEnd so the last lines can be kept from touching the first ones.
        const qsizetype start = scrivloom::lastLinesStart(row.text, firstEnd);
        if (!row.shown) {
            // A start equal to the text size means there are no last lines to show.
            EXPECT_EQ(start, row.text.size());
            continue;
        }
        ASSERT_LT(start, row.text.size());
        EXPECT_GT(start, firstEnd) << "no line between";
        // Holds for "\r\n" rows too, since that break ends in '\n'.
        EXPECT_EQ(row.text[start - 1], u'\n') << "not at the start of a line";
        EXPECT_LE(row.text.size() - start, first);
        // The shown tail is at most first units and falls short of it by no more than two lines,
        // which is 38 units here.
        EXPECT_GE(row.text.size() - start, first - 2 * line.size());
    }
}
