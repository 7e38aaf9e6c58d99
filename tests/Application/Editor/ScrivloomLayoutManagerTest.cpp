/*
 * Tests that ScrivloomLayoutManager, installed as a plain-text editor's document layout, makes
 * each row as tall as the note's font times lineHeightMultiple, and follows the font as it
 * changes. They also check that, with enlarged runs or fallback glyphs, every row stays inside its
 * block, neither blocks nor rows overlap, and a click near a row's lower edge lands in that row.
 * Each test fills a PlacingView, lets it lay the text out by a font change or by grab(), and then
 * reads the geometry back.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "Application/Editor/ScrivloomLayoutManager.h"

namespace {

// The plain-text editor that places the layout's blocks one below the other,
// as the note's view does.
class PlacingView : public QPlainTextEdit {
public:
    // The layout goes on the new document before setDocument, so the block geometry the editor
    // reports comes from ScrivloomLayoutManager. The document is parented to the view, and the
    // 300-pixel width makes long blocks wrap.
    PlacingView() {
        auto* document = new QTextDocument(this);
        document->setDocumentLayout(new scrivloom::ScrivloomLayoutManager(document));
        setDocument(document);
        resize(300, 600);
    }
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
};

// 12 repeats of a 17-unit phrase give 204 units; the second test asserts that this wraps to more
// than two rows rather than assuming it.
const QString kWrapping = QStringLiteral("words that go on ").repeated(12);

// A row is as tall as the note's font asks, and follows the font as it
// changes (the base font size set larger, then smaller).
TEST(ScrivloomLayoutManager, RowsFollowTheNotesFontAsItChanges) {
    PlacingView view;
    view.setPlainText(QStringLiteral("one line\nanother"));
    const auto* layout =
        static_cast<const scrivloom::ScrivloomLayoutManager*>(view.document()->documentLayout());
    // The loop below expects rows at least as tall as the font's own height.
    ASSERT_GE(layout->lineHeightMultiple, 1.0);
    // The size is set larger, then smaller, so both growing and shrinking rows are checked.
    for (const qreal size : {12.0, 24.0, 9.0}) {
        QFont font = view.document()->defaultFont();
        font.setPointSizeF(size);
        view.document()->setDefaultFont(font);
        // The first block, "one line", is a single row here, so its height must equal the multiple
        // times the font's height, within 0.01.
        const qreal row = layout->lineHeightMultiple * QFontMetricsF(font).height();
        EXPECT_NEAR(view.blockBoundingGeometry(view.document()->firstBlock()).height(), row, 0.01) << size;
    }
}

TEST(ScrivloomLayoutManager, EveryLineStaysInsideItsBlockAndBlocksDoNotOverlap) {
    struct Case {
        const char* name;
        QStringList blocks;
        // The run set in a font `scale` times as large; a scale of 0 leaves
        // the text as it is (a fallback font gives its own height).
        int block;
        int start;
        int length;
        qreal scale;
    };
    const Case cases[] = {
        {"a run a little taller than the space below the text, in the first of three lines",
         {"tall", "two", "three"},
         0,
         0,
         4,
         1.4},
        {"a run taller than the line, in the first of three lines", {"tall", "two", "three"}, 0, 0, 4, 3},
        {"a run taller than the line, in the first row of a wrapped block",
         {"one", kWrapping, "three"},
         1,
         0,
         5,
         3},
        {"a run a little taller, in the last row of a wrapped block",
         {"one", kWrapping, "three"},
         1,
         static_cast<int>(kWrapping.size()) - 6,
         5,
         1.4},
        {"a run taller than the line, in the last block", {"one", "two", "tall"}, 2, 0, 4, 3},
        {"fallback glyphs",
         {"aaa", "中文，", "bbb", "空格。", "ccc", "👨‍👩‍👧 🇩🇪", "fff"},
         0,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacingView view;
        QTextCursor cursor(view.document());
        cursor.insertText(c.blocks.join(QChar(u'\n')));
        if (c.scale > 0) {
            // Turns the offset inside the block into a document position. For block 1 after
            // "one\n", the block starts at 4, so the position is 4 plus start.
            const int from = view.document()->findBlockByNumber(c.block).position() + c.start;
            cursor.setPosition(from);
            cursor.setPosition(from + c.length, QTextCursor::KeepAnchor);
            QTextCharFormat tall;
            tall.setFontPointSize(view.document()->defaultFont().pointSizeF() * c.scale);
            // Merging changes only the point size, so the run keeps the family of the text around
            // it.
            cursor.mergeCharFormat(tall);
        }
        // Painting the view lays out the blocks before their geometry is read.
        view.grab();
        // For the wrapped cases this proves that "first row" and "last row" are different rows.
        if (c.blocks[c.block] == kWrapping) {
            ASSERT_GT(view.document()->findBlockByNumber(c.block).layout()->lineCount(), 2);
        }

        // The ends of the previous block and of the previous row, in the view.
        qreal blockEnd = 0;
        qreal rowEnd = 0;
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            // Block geometry is in content coordinates. Shifting it by contentOffset puts it in
            // the view's coordinates, which cursorForPosition below also uses.
            const QRectF bounds = view.blockBoundingGeometry(block).translated(view.contentOffset());
            EXPECT_GE(bounds.top(), blockEnd - 0.01) << "block " << block.blockNumber();
            blockEnd = bounds.bottom();
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // Row positions are relative to their block, so each row must lie between 0 and
                // the block's height.
                EXPECT_GE(line.y(), 0.0) << "block " << block.blockNumber() << " row " << i;
                EXPECT_LE(line.y() + line.height(), bounds.height() + 0.01)
                    << "block " << block.blockNumber() << " row " << i;
                // rowEnd carries over from the previous block's last row, so rows are checked not
                // to overlap across block borders too.
                EXPECT_GE(bounds.top() + line.y(), rowEnd - 0.01)
                    << "block " << block.blockNumber() << " row " << i;
                rowEnd = bounds.top() + line.y() + line.height();
                // A click on the lower edge of a row reaches that row.
                const QPoint lowerEdge(static_cast<int>(line.x() + 2),
                                       static_cast<int>(bounds.top() + line.y() + line.height() - 2));
                // The point is 2 pixels above the row's bottom and 2 to the right of its start;
                // the offset is taken relative to the block. The upper bound includes the end,
                // since a click may put the caret after the row's last character.
                const int clicked = view.cursorForPosition(lowerEdge).position() - block.position();
                EXPECT_GE(clicked, line.textStart()) << "block " << block.blockNumber() << " row " << i;
                EXPECT_LE(clicked, line.textStart() + line.textLength())
                    << "block " << block.blockNumber() << " row " << i;
            }
        }
    }
}

}  // namespace
