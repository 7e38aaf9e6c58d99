/*
 * Checks the table used to rearrange a note's paragraphs. Text is split into paragraphs that keep
 * their own line breaks, passed in with setParagraphs, and shown after reloadData. Rows are moved
 * by handing the model's own mime data to canDropMimeData and dropMimeData, as a drag would, and
 * paragraphs() is read back, joined, to get the new order. Other tests cover each row's
 * highlighting, the table taking the opposite appearance to the application's, the refusal of
 * drops onto a row or from elsewhere, and the no-wrap setting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QMimeData>
#include <memory>

#include "Application/Editor/CustomLinks.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/ReorderTextViewController.h"
#include "Application/Editor/Styles.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/AttributeNames.h"
#include "Platform/Text/UnderlineStyle.h"

namespace {

using scrivloom::ReorderTextViewController;

// Splits as the window does: each paragraph keeps its own break.
QStringList paragraphsOf(const QString& text) {
    QStringList paragraphs;
    qsizetype start = 0;
    // Each break ends a paragraph and stays with it, so "a\r\nb" gives "a\r\n" and "b", with the
    // \r kept on its line.
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\n') {
            paragraphs.append(text.mid(start, index + 1 - start));
            start = index + 1;
        }
    }
    // Text after the last break becomes a final paragraph without a break. Text that ends in a
    // break adds no empty paragraph, and empty text gives an empty list.
    if (start < text.size()) {
        paragraphs.append(text.mid(start));
    }
    return paragraphs;
}

// Drags row `from` through the table's own model into the gap before `to`.
bool drag(ReorderTextViewController& table, int from, int to) {
    QAbstractItemModel* model = table.tableView()->model();
    // The model makes the mime data for the single row `from`, as a drag would. The unique_ptr
    // frees it on return.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(from, 0)}));
    // The drop is tried only where the model offers one, as in a real drag. Column 0 with an
    // invalid parent means a gap between rows, and a `to` of -1 means the space below the last
    // row.
    if (!model->canDropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex())) {
        return false;
    }
    return model->dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex());
}

QString rearranged(const QString& text, int from, int to) {
    ReorderTextViewController table;
    table.setParagraphs(paragraphsOf(text));
    table.reloadData();
    EXPECT_TRUE(drag(table, from, to));
    // Joining with nothing rebuilds the whole text, because every paragraph still carries its own
    // break.
    return table.paragraphs().join(QString());
}

TEST(ReorderText, RowsShowTheParagraphsWithoutTheirLineEndings) {
    ReorderTextViewController table;
    // The shown rows lose both "\n" and "\r\n", while paragraphs() keeps them.
    table.setParagraphs({"one\n", "two\r\n", "three"});
    table.reloadData();
    QAbstractItemModel* model = table.tableView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("one"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("two"));
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("three"));
}

// Each row shows its paragraph as the editor highlights it: the body font,
// and the custom links in the link look, in the colours of the table's own
// appearance (the other one than the application's), so they read on it.
TEST(ReorderText, RowsShowTheEditorsHighlightingInTheTablesAppearance) {
    namespace attribute = platform::attribute;
    using platform::ApplicationControl::Appearance;
    const QPalette before = QApplication::palette();
    const auto rulesBefore = scrivloom::customLinkRules;
    // This replaces the global rules and restores them at the end of the test, together with the
    // palette, so other tests see the old ones.
    scrivloom::customLinkRules = {
        {QStringLiteral("ticket-(\\d+)"), QStringLiteral("https://tracker.example/{{1}}")}};
    for (const Appearance window : {Appearance::Light, Appearance::Dark}) {
        // A light window gets a dark table, and a dark window gets a light one.
        const bool tableIsDark = window == Appearance::Light;
        SCOPED_TRACE(tableIsDark ? "dark table" : "light table");
        platform::ApplicationControl::setAppearance(window);
        ReorderTextViewController table;
        table.setParagraphs({"see ticket-42 today\n", "plain"});
        table.reloadData();

        const platform::AttributedString row = table.cellText(0);
        EXPECT_EQ(row.string(), QStringLiteral("see ticket-42 today"));
        platform::TextRange linked;
        // Offset 4 is the first character of "ticket-42". `linked` receives the whole link's
        // range, which is {4, 9} for its nine characters.
        const platform::AttributeValue* link = row.attribute(attribute::kLink, 4, &linked);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(*link->get<QString>(), QStringLiteral("https://tracker.example/42"));
        EXPECT_EQ(linked, (platform::TextRange{4, 9}));
        EXPECT_EQ(*platform::findAttributeOf<QColor>(row.attributes(4), attribute::kForegroundColor),
                  *scrivloom::namedColor(QStringLiteral("WikiLink"), tableIsDark));
        EXPECT_EQ(platform::findAttribute(row.attributes(4), attribute::kUnderlineStyle)->integer(),
                  platform::underline::kSingle);
        // The first character, the start of the link and the last character all carry the body
        // font, so a link changes only colour and underline.
        for (const qsizetype index : {qsizetype(0), qsizetype(4), row.length() - 1}) {
            EXPECT_EQ(*platform::findAttributeOf<platform::Font>(row.attributes(index), attribute::kFont),
                      scrivloom::Styles::shared().font())
                << index;
        }
        // Text outside the link takes the text colour of the table's own palette.
        EXPECT_EQ(*platform::findAttributeOf<QColor>(row.attributes(0), attribute::kForegroundColor),
                  table.tableView()->palette().color(QPalette::Text));
        EXPECT_EQ(row.attribute(attribute::kLink, 0), nullptr);

        const platform::AttributedString plain = table.cellText(1);
        EXPECT_EQ(plain.string(), QStringLiteral("plain"));
        EXPECT_EQ(plain.attribute(attribute::kLink, 0), nullptr);
    }
    scrivloom::customLinkRules = rulesBefore;
    QApplication::setPalette(before);
}

TEST(ReorderText, DraggingRowsGivesTheNewOrderWithoutMergingLines) {
    struct Case {
        const char* text;
        int from;
        int to;
        const char* result;
    };
    // `to` is the gap before which the row lands. When the text has no final break, the breaks are
    // redistributed so lines never merge: moving "a\n" to gap 3 of "a\n","b\n","c" gives
    // "b\nc\na", not "b\nca\n".
    const Case cases[] = {
        {"a\nb\nc", 0, 3, "b\nc\na"},
        {"a\nb\nc", 2, 0, "c\na\nb"},
        {"a\nb", 1, 0, "b\na"},
        {"a\nb\nc\n", 0, 3, "b\nc\na\n"},
        {"a\r\nb", 1, 0, "b\r\na"},
        // The gaps right above and below a row leave the order as it was.
        {"a\nb\nc", 1, 1, "a\nb\nc"},
        {"a\nb\nc", 1, 2, "a\nb\nc"},
        // A drop into the empty space below the last row moves to the end.
        {"a\nb\nc", 0, -1, "b\nc\na"},
        {"a\nb\nc\n", 1, -1, "a\nc\nb\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rearranged(QString::fromLatin1(c.text), c.from, c.to), QString::fromLatin1(c.result))
            << c.text << " " << c.from << " -> " << c.to;
    }
}

TEST(ReorderText, DropsOntoARowAreNotOffered) {
    ReorderTextViewController table;
    table.setParagraphs({"a\n", "b\n", "c"});
    QAbstractItemModel* model = table.tableView()->model();
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    // A valid parent with row -1 means a drop onto row 1 rather than between rows. Both the offer
    // and the drop are refused, and the list stays unchanged.
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(1, 0)));
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(1, 0)));
    EXPECT_EQ(table.paragraphs(), (QStringList{"a\n", "b\n", "c"}));
}

TEST(ReorderText, TheTableTakesTheOtherAppearanceThanTheWindows) {
    using platform::ApplicationControl::Appearance;
    const QPalette before = QApplication::palette();
    // Rows count as dark when the base colour is less light than the text drawn on it.
    const auto darkRows = [](const ReorderTextViewController& table) {
        const QPalette rows = table.tableView()->palette();
        return rows.color(QPalette::Base).lightness() < rows.color(QPalette::Text).lightness();
    };
    for (const Appearance window : {Appearance::Light, Appearance::Dark}) {
        platform::ApplicationControl::setAppearance(window);
        ReorderTextViewController table;
        EXPECT_EQ(darkRows(table), window == Appearance::Light)
            << (window == Appearance::Dark ? "dark" : "light");
        // The table is kept between rearrangings: shown after a change of appearance, it turns over too.
        const Appearance other = window == Appearance::Dark ? Appearance::Light : Appearance::Dark;
        platform::ApplicationControl::setAppearance(other);
        table.show();
        EXPECT_EQ(darkRows(table), other == Appearance::Light) << "shown after the change";
        table.hide();
    }
    QApplication::setPalette(before);
}

TEST(ReorderText, TextDraggedInFromAnotherProgramIsRefused) {
    ReorderTextViewController table;
    table.setParagraphs({"a\n", "b\n", "c"});
    QAbstractItemModel* model = table.tableView()->model();
    QMimeData outside;
    // Plain text without the table's row type is refused at both the offer and the drop.
    outside.setText(QStringLiteral("0"));
    EXPECT_FALSE(model->canDropMimeData(&outside, Qt::MoveAction, 3, 0, QModelIndex()));
    EXPECT_FALSE(model->dropMimeData(&outside, Qt::MoveAction, 3, 0, QModelIndex()));
    // Even one that imitates our own type, when no row of this table was dragged.
    QMimeData imitation;
    // This data carries the table's own row type and a row number, but no row was taken with
    // pasteboardWriterForRow, so the drop is still refused.
    imitation.setData(ReorderTextViewController::kRowMimeType, "0");
    EXPECT_FALSE(model->dropMimeData(&imitation, Qt::MoveAction, 3, 0, QModelIndex()));
    EXPECT_FALSE(table.acceptDrop(3));
    EXPECT_EQ(table.paragraphs(), (QStringList{"a\n", "b\n", "c"}));
}

TEST(ReorderText, ARememberedRowTheNewListLacksIsRefused) {
    ReorderTextViewController table;
    table.setParagraphs({"a\n", "b\n", "c"});
    // Row 2 is remembered as the row being dragged.
    table.pasteboardWriterForRow(2);
    table.setParagraphs({"a\n", "b"});
    // The new list has only rows 0 and 1, so the remembered row 2 is refused instead of being
    // moved.
    EXPECT_FALSE(table.acceptDrop(0));
    EXPECT_EQ(table.paragraphs(), (QStringList{"a\n", "b"}));
}

TEST(ReorderText, TheNoWrapSettingClipsRowsToOneLine) {
    auto& defaults = platform::UserDefaults::standard();
    ReorderTextViewController table;
    table.setParagraphs({QString(400, u'w') + "\n", "b"});
    // The setting is changed before reloadData, and wordWrap is read only after that reload.
    defaults.setBool(true, "doesNotWrapLines");
    table.reloadData();
    EXPECT_FALSE(table.tableView()->wordWrap());
    // The key is removed rather than set to false, which shows that an absent setting means rows
    // wrap.
    defaults.removeObject("doesNotWrapLines");
    table.reloadData();
    EXPECT_TRUE(table.tableView()->wordWrap());
}

}  // namespace
