#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <vector>

#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/StatisticsText.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

struct Figures {
    QString characters, nonWhitespace, words, sentences, lines, reading, speaking;
    bool operator==(const Figures&) const = default;
};

Figures figuresOf(const scrivloom::NoteInfoViewController& panel) {
    return {panel.charactersTextField->text(), panel.nonWhiteSpaceharactersTextField->text(),
            panel.wordsTextField->text(),      panel.sentencesTextField->text(),
            panel.linesTextField->text(),      panel.averageTextField->text(),
            panel.aloudTextField->text()};
}

void PrintTo(const Figures& f, std::ostream* os) {
    *os << f.characters.toStdString() << "/" << f.nonWhitespace.toStdString() << "/" << f.words.toStdString()
        << "/" << f.sentences.toStdString() << "/" << f.lines.toStdString() << "/" << f.reading.toStdString()
        << "/" << f.speaking.toStdString();
}

// How narrow the panel can be made, and how wide it would be.
struct Widths {
    int narrowest = 0;
    int wanted = 0;
    bool operator==(const Widths&) const = default;
};

void PrintTo(const Widths& w, std::ostream* os) {
    *os << w.narrowest << ".." << w.wanted;
}

Widths widthsOf(const scrivloom::NoteInfoViewController& panel) {
    return {panel.minimumSizeHint().width(), panel.sizeHint().width()};
}

// Shows `panel` with the caret's place, as beside a note, and lets it settle.
void showBesideANote(scrivloom::NoteInfoViewController& panel) {
    panel.statusTextField->setText(QStringLiteral("Line: 1:1"));
    panel.show();
    QApplication::processEvents();
}

TEST(NoteInfoViewController, ShowsTheFiguresOfTheTextItWasGiven) {
    struct Case {
        QString text;
        Figures expected;
    };
    const Case cases[] = {
        {QString(), {"0", "0", "0", "0", "1", "0s", "0s"}},
        {QStringLiteral("a\nb\n"), {"4", "2", "2", "2", "3", "1s", "1s"}},
        {QStringLiteral("two  spaces and abc123"), {"22", "18", "4", "1", "1", "1s", "2s"}},
        {QString::fromUtf16(u"e\u0301 \U0001F44D\U0001F3FD"), {"3", "2", "2", "1", "1", "1s", "1s"}},
        {QStringLiteral("a\r\nb"), {"3", "2", "2", "2", "3", "1s", "1s"}},
        {QStringLiteral("word ").repeated(238), {"1190", "952", "238", "1", "1", "1m", "2m"}},
        {QStringLiteral("word ").repeated(125), {"625", "500", "125", "1", "1", "32s", "1m"}},
    };
    scrivloom::NoteInfoViewController panel;
    for (const Case& c : cases) {
        panel.text = scrivloom::NoteSnapshot(c.text);
        panel.refresh();
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return figuresOf(panel) == c.expected; }))
            << c.text.left(20).toStdString() << ": " << testing::PrintToString(figuresOf(panel));
    }
}

TEST(NoteInfoViewController, NoTextEmptiesTheFiguresButKeepsTheStatusLine) {
    scrivloom::NoteInfoViewController panel;
    EXPECT_TRUE(panel.statusTextField->text().isEmpty());
    panel.text = scrivloom::NoteSnapshot(QStringLiteral("some words"));
    panel.refresh();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return panel.wordsTextField->text() == "2"; }));
    panel.statusTextField->setText(QStringLiteral("Line: 1:1"));
    panel.text.reset();
    panel.refresh();
    EXPECT_EQ(figuresOf(panel), Figures{});
    EXPECT_EQ(panel.statusTextField->text(), QStringLiteral("Line: 1:1"));
}

// The panel sits beside the note: were it to widen when the figures of a
// long note arrive, the note would be wrapped anew under the reader's eyes.
TEST(NoteInfoViewController, TheFiguresOfALongNoteDoNotWidenThePanel) {
    scrivloom::NoteInfoViewController panel;
    showBesideANote(panel);
    const Widths before = widthsOf(panel);
    scrivloom::TextStatistics longNote;
    longNote.characters = 123456789;
    longNote.nonWhitespaceCharacters = 111111111;
    longNote.words = 23456789;
    longNote.sentences = 3456789;
    longNote.lines = 456789;
    longNote.averageReadingTime = 9.9e6;
    longNote.readingAloudTime = 1.9e7;
    panel.showStatistics(longNote);
    QApplication::processEvents();
    ASSERT_EQ(panel.charactersTextField->text(), QStringLiteral("123456789"));
    EXPECT_EQ(widthsOf(panel), before);
}

TEST(NoteInfoViewController, AMeasurementOvertakenByALaterOneIsNotShown) {
    scrivloom::NoteInfoViewController panel;
    panel.text = scrivloom::NoteSnapshot(QStringLiteral("first text"));
    panel.refresh();
    panel.text = scrivloom::NoteSnapshot(QStringLiteral("x"));
    panel.refresh();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return panel.charactersTextField->text() == "1"; }));
    // Both measurements have been handed back once the main queue drained
    // twice more after the later one; the earlier must not have replaced it.
    for (int i = 0; i < 3; ++i) {
        std::atomic<bool> done{false};
        platform::Dispatch::global().async([&] { done = true; });
        platform::MainLoop::runUntil([&] { return done.load(); });
        platform::Dispatch::drainMain();
    }
    EXPECT_EQ(panel.charactersTextField->text(), QStringLiteral("1"));
}

// The figures a panel shows of `text`, as textStatistics gives them.
Figures figuresOfText(const QString& text) {
    const scrivloom::TextStatistics statistics = scrivloom::textStatistics(text);
    return {QString::number(statistics.characters),
            QString::number(statistics.nonWhitespaceCharacters),
            QString::number(statistics.words),
            QString::number(statistics.sentences),
            QString::number(statistics.lines),
            scrivloom::abbreviatedDuration(statistics.averageReadingTime),
            scrivloom::abbreviatedDuration(statistics.readingAloudTime)};
}

// A note is measured in the pieces it is kept in, with what each block
// separator stands for, and counts as the text they join to wherever a piece
// ends: inside a word, a surrogate pair, a character of several scalars or a
// sentence, and beside a separator that stands for a CR LF, for nothing (a
// long line cut) or for a space.
TEST(NoteInfoViewController, ANoteInPiecesCountsAsTheTextItJoinsTo) {
    using Separator = scrivloom::NoteSnapshot::Separator;
    const QString document = QString::fromUtf16(
        u"Mr. smith\u2029went e\u0301 \U0001F469\u200D\U0001F467 home.\u2029\u2029"
        u"and cut\u2029here \U0001F1E9\U0001F1EA words\u2029 \u0301end. next one");
    const qsizetype cut = document.indexOf(QStringLiteral("cut")) + 3;
    const qsizetype joined = document.indexOf(QStringLiteral("words")) + 5;
    const std::vector<Separator> separators{{cut, QString()}, {joined, QStringLiteral(" ")}};
    scrivloom::NoteInfoViewController panel;
    for (const QString& lineBreak : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        for (qsizetype at = 0; at <= document.size(); ++at) {
            for (const qsizetype step : {qsizetype(0), qsizetype(1)}) {
                // Two pieces cut at `at`, or pieces of one unit up to it.
                std::vector<scrivloom::NoteSnapshot::Piece> pieces;
                qsizetype from = 0;
                while (step != 0 && from < at) {
                    pieces.push_back({document, from, 1});
                    ++from;
                }
                pieces.push_back({document, from, at - from});
                pieces.push_back({document, at, document.size() - at});
                std::erase_if(pieces, [](const auto& piece) { return piece.size == 0; });
                const scrivloom::NoteSnapshot note(pieces, separators, lineBreak);
                const Figures expected = figuresOfText(note.text());
                panel.text = note;
                panel.refresh();
                EXPECT_TRUE(platform::MainLoop::runUntil([&] { return figuresOf(panel) == expected; }))
                    << "cut at " << at << ", step " << step << ": "
                    << testing::PrintToString(figuresOf(panel)) << " for "
                    << testing::PrintToString(expected);
                panel.clearFigures();
            }
        }
    }
}

// A measurement of a text that changed before it was shown is dropped: not
// made when it had not begun, and its figures never shown; the next refresh
// measures again.
TEST(NoteInfoViewController, TheFiguresOfATextThatChangedMeanwhileAreNeverShown) {
    scrivloom::NoteInfoViewController panel;
    std::atomic<bool> behind{false};
    {
        editor_test::HeldWorkers held;
        panel.text = scrivloom::NoteSnapshot(QStringLiteral("some words"));
        panel.refresh();
        panel.abandonMeasurement();
        platform::Dispatch::global().async([&behind] { behind = true; });
        held.letOneGo();
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return behind.load(); }));
    }
    platform::Dispatch::drainMain();
    EXPECT_FALSE(panel.hasFigures()) << "showed the figures of a text that had changed";
    panel.refresh();
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return panel.wordsTextField->text() == "2"; }));
}

TEST(NoteInfoViewController, TheSupportButtonOpensTheSupportPage) {
    editor_test::FakeWorkspace workspace;
    scrivloom::NoteInfoViewController panel;
    panel.coffee();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].scheme(), QStringLiteral("https"));
}

// The status line changes with every key and every move of the caret: were
// the panel laid out again for it, each key would wait for that before the
// note is drawn; and were a long status to widen the panel, the note beside
// it would be wrapped anew. A caret's place in a long note still shows whole.
TEST(NoteInfoViewController, TheStatusLineNeitherLaysOutNorWidensThePanel) {
    scrivloom::NoteInfoViewController panel;
    showBesideANote(panel);
    const Widths before = widthsOf(panel);
    editor_test::LayoutRequests requests;
    panel.installEventFilter(&requests);
    const QString statuses[] = {
        QStringLiteral("Line: 2:3"),
        QStringLiteral("Line: 123456:7890"),
        QString::fromUtf16(u"Line: 1:4107 \u2192 123456:12309"),
        QString(),
        QStringLiteral("Line: 654321:9876"),
    };
    for (const QString& status : statuses) {
        panel.statusTextField->setText(status);
        QApplication::processEvents();
        EXPECT_EQ(panel.statusTextField->text(), status);
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(widthsOf(panel), before);

    const QLabel& status = *panel.statusTextField;
    EXPECT_TRUE(status.isVisible());
    EXPECT_GE(status.height(), status.fontMetrics().height());
    EXPECT_GE(status.width(), status.fontMetrics().horizontalAdvance(status.text()));
    EXPECT_TRUE(panel.rect().contains(QRect(status.mapTo(&panel, QPoint(0, 0)), status.size())));
}

// The status line is selected as any text of the panel is, with the mouse
// over it.
TEST(NoteInfoViewController, TheStatusLineCanBeSelectedWithTheMouse) {
    scrivloom::NoteInfoViewController panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.statusTextField->setText(QStringLiteral("Line: 12:34"));
    QLabel& status = *panel.statusTextField;
    const QPoint word(status.fontMetrics().horizontalAdvance(QStringLiteral("Li")), status.height() / 2);
    QTest::mouseMove(&status, word);
    QTest::mouseDClick(&status, Qt::LeftButton, {}, word);
    EXPECT_EQ(status.selectedText(), QStringLiteral("Line"));

    QTest::mouseMove(&panel, QPoint(1, 1));
    panel.statusTextField->setText(QStringLiteral("Line: 56:78"));
    QTest::mouseMove(&status, word);
    QTest::mouseDClick(&status, Qt::LeftButton, {}, word);
    EXPECT_EQ(status.selectedText(), QStringLiteral("Line"));
}

}  // namespace
