/*
 * Drives a NoteTextView with a LineNumbersRulerView attached and checks the ruler's width, its
 * line count and the labels it lists for the rows in view. Each test replaces the whole text
 * through setText, moves the cursor and turns the event loop before checking, since the ruler
 * follows the document and cursor through events. The empty line after a final break is numbered
 * only while the cursor is on it, so tests place the cursor first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <cmath>

#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NoteTextView.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::EditorSettings;

class RulerTest : public ::testing::Test {
protected:
    // The view's size sets how many rows are in view and where long lines wrap; the ruler starts
    // shown, so it takes its margin.
    RulerTest() {
        view.resize(400, 300);
        ruler->setVisible(true);
    }
    // The width follows once the event loop turns, before the next draw.
    void setText(const QString& text) {
        view.note().replaceWhole(text);
        QCoreApplication::processEvents();
    }
    static QString lines(int count, const QString& ending = QStringLiteral("\n")) {
        QString text;
        for (int i = 1; i <= count; ++i) {
            text += QStringLiteral("line %1").arg(i) + ending;
        }
        return text;
    }
    std::vector<int> numbers() {
        std::vector<int> shown;
        for (const auto& label : ruler->visibleLabels()) {
            shown.push_back(label.number);
        }
        return shown;
    }
    // The expected width is the advance of '0' times the digit count plus 8, rounded up and never
    // below 10; with a 7.2 px digit, two digits give ceil(22.4) = 23.
    int digitWidth(int digits) {
        return std::max(
            10, static_cast<int>(std::ceil(QFontMetricsF(ruler->font).horizontalAdvance(u'0') * digits + 8)));
    }

    // Declared before the view, so it is built first and destroyed last.
    EditorSettings settings;
    scrivloom::NoteTextView view;
    scrivloom::LineNumbersRulerView* ruler = new scrivloom::LineNumbersRulerView(&view);
};

TEST_F(RulerTest, ThicknessFitsTheLargestNumber) {
    struct Case {
        int lines;
        int digits;
    };
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{99, 2}, Case{100, 3}, Case{1000, 4}}) {
        setText(c.lines == 0 ? QString() : lines(c.lines));
        // Away from the empty last line, which would be numbered too.
        view.moveCursor(QTextCursor::Start);
        EXPECT_EQ(ruler->lineCount(), c.lines);
        EXPECT_EQ(ruler->ruleThickness(), digitWidth(c.digits)) << c.lines << " lines";
        EXPECT_EQ(ruler->width(), ruler->ruleThickness());
    }
}

TEST_F(RulerTest, WidensWhenTypingOnTheLineAfterAFinalLineBreakAddsADigit) {
    // The new line makes no new block, only a new numbered line.
    for (const int before : {9, 99}) {
        setText(lines(before));
        view.moveCursor(QTextCursor::End);
        editor_test::type(&view, QStringLiteral("x"));
        // The event loop lets the ruler recount after the typing, and grab draws the view once
        // before the labels are read.
        QCoreApplication::processEvents();
        view.grab();
        EXPECT_EQ(ruler->lineCount(), before + 1);
        EXPECT_EQ(ruler->width(), ruler->ruleThickness()) << before << " lines";
        const auto labels = ruler->visibleLabels();
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back().number, before + 1) << "the typed line is in view";
        // A label at a negative x would start left of the ruler, as it would if the width had not
        // grown with the new digit.
        for (const auto& label : labels) {
            EXPECT_GE(label.rect.x(), 0.0) << "label " << label.number << " after " << before << " lines";
        }
    }
}

// The empty line after a final line break is numbered while the cursor is
// on it: a person about to type there sees which line it is.
TEST_F(RulerTest, NumbersEveryLineInViewAndTheEmptyLastLineOnlyWithTheCursor) {
    setText(QStringLiteral("a\nb\nc\n"));
    view.moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    view.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
    view.moveCursor(QTextCursor::Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));

    // Its number may need a digit more.
    setText(lines(9));
    view.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers().back(), 10);
    EXPECT_EQ(ruler->width(), digitWidth(2));
    view.moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    EXPECT_EQ(ruler->width(), digitWidth(1));

    setText(QStringLiteral("a\nb\nc"));
    view.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    setText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    setText(QString());
    EXPECT_TRUE(numbers().empty());
}

TEST_F(RulerTest, EveryKindOfLineBreakStartsANumberedLineOnARowOfItsOwn) {
    const qreal row = view.layoutManager().lineHeight();
    for (const char16_t* lineBreak : {u"\n", u"\r", u"\r\n", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029"}) {
        const QString breakText = QString::fromUtf16(lineBreak);
        SCOPED_TRACE("U+" + QString::number(breakText[0].unicode(), 16).toStdString());
        setText(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}.join(breakText));
        EXPECT_EQ(ruler->lineCount(), 3);
        const auto labels = ruler->visibleLabels();
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
        for (std::size_t i = 1; i < labels.size(); ++i) {
            // Consecutive labels one row height apart show that each break starts a row of its own
            // rather than sharing one.
            EXPECT_NEAR(labels[i].rect.center().y() - labels[i - 1].rect.center().y(), row, 0.01);
        }
        setText(QStringLiteral("a") + breakText + QStringLiteral("b") + breakText);
        view.moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2})) << "a final line break opens no numbered line";
        view.moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3})) << "unless the cursor is on it";
    }
}

TEST_F(RulerTest, LabelsAreRightAlignedBesideTheDividerAndCentredOnTheirFirstRow) {
    setText(QStringLiteral("a\nb"));
    const auto labels = ruler->visibleLabels();
    ASSERT_EQ(labels.size(), 2u);
    const qreal row = view.layoutManager().lineHeight();
    // The right edge lies 3 px inside the ruler's width, for example at 20 in a width of 23.
    EXPECT_NEAR(labels[0].rect.right(), ruler->width() - 1 - 2, 0.01);
    EXPECT_NEAR(labels[1].rect.center().y() - labels[0].rect.center().y(), row, 0.01);
}

TEST_F(RulerTest, DeletingHalfTheTextRenumbersFromOne) {
    setText(lines(40));
    QTextCursor cursor(view.document()->findBlockByNumber(20));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) {
        expected.push_back(i);
    }
    const std::vector<int> shown = numbers();
    ASSERT_FALSE(shown.empty());
    // Only rows in view are labelled, so the labels shown are compared with the same number of
    // leading values from 1 to 20.
    EXPECT_EQ(shown, std::vector<int>(expected.begin(), expected.begin() + shown.size()));
    EXPECT_EQ(ruler->lineCount(), 20);
}

TEST_F(RulerTest, TheLineBelowAWrappedLineIsNumberedWhenTheTopShowsItsContinuation) {
    setText(QString(100, u'w') + QStringLiteral("\nsecond\nthird\n") + lines(30));
    view.grab();
    // The 100-character line must wrap in the 400 px view, or scrolling by one would not leave a
    // continuation row at the top.
    ASSERT_GT(view.document()->firstBlock().layout()->lineCount(), 1);
    view.verticalScrollBar()->setValue(1);  // the top row is the first line's second
    const std::vector<int> shown = numbers();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 3), shown.end());
}

TEST_F(RulerTest, HidingGivesTheMarginBack) {
    setText(lines(3));
    // The viewport is moved right by exactly the ruler's width, and back to 0 once the ruler is
    // hidden.
    const int shownWidth = view.viewport()->x();
    EXPECT_EQ(shownWidth, ruler->width());
    ruler->setVisible(false);
    EXPECT_EQ(view.viewport()->x(), 0);
}

}  // namespace
