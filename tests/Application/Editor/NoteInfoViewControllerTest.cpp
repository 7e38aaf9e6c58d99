#include <gtest/gtest.h>

#include "Application/Editor/NoteInfoViewController.h"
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
        panel.text = c.text;
        panel.refresh();
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return figuresOf(panel) == c.expected; }))
            << c.text.left(20).toStdString() << ": " << testing::PrintToString(figuresOf(panel));
    }
}

TEST(NoteInfoViewController, NoTextEmptiesTheFiguresButKeepsTheStatusLine) {
    scrivloom::NoteInfoViewController panel;
    EXPECT_TRUE(panel.statusTextField->text().isEmpty());
    panel.text = QStringLiteral("some words");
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
    panel.statusTextField->setText(QStringLiteral("Line: 1:1"));
    panel.show();
    QApplication::processEvents();
    const int narrowest = panel.minimumSizeHint().width();
    const int wanted = panel.sizeHint().width();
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
    EXPECT_EQ(panel.minimumSizeHint().width(), narrowest);
    EXPECT_EQ(panel.sizeHint().width(), wanted);
}

TEST(NoteInfoViewController, AMeasurementOvertakenByALaterOneIsNotShown) {
    scrivloom::NoteInfoViewController panel;
    panel.text = QStringLiteral("first text");
    panel.refresh();
    panel.text = QStringLiteral("x");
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

TEST(NoteInfoViewController, TheSupportButtonOpensTheSupportPage) {
    editor_test::FakeWorkspace workspace;
    scrivloom::NoteInfoViewController panel;
    panel.coffee();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].scheme(), QStringLiteral("https"));
}

}  // namespace
