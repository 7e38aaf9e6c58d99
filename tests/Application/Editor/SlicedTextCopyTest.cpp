#include <gtest/gtest.h>

#include <QTextCursor>
#include <optional>

#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/SlicedTextCopy.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using scrivloom::SlicedTextCopy;

// A copy over a note's view, as the editor takes one for the statistics.
SlicedTextCopy::Source sourceOf(scrivloom::NoteTextView& view) {
    return {[&view] { return view.document()->characterCount() - 1; }, [&view] { return view.revision(); },
            [&view](int from, int to) { return view.lines().text(from, to, view.lineBreak()); }};
}

// Runs the main queue a turn at a time until `copy` is no longer copying;
// the number of turns.
int turnsUntilDone(const SlicedTextCopy& copy) {
    int turns = 0;
    while (copy.isCopying() && turns < 100000) {
        platform::Dispatch::drainMain();
        ++turns;
    }
    return turns;
}

// Slices meet inside lines, inside the blocks of a long line and between the
// two units of a line break: joined up they are the note as string() gives it.
TEST(SlicedTextCopy, TheSlicesJoinedAreTheWholeNote) {
    const QString longLine = QStringLiteral("word ").repeated(2000) + QStringLiteral("x").repeated(9000);
    const QString cases[] = {
        QStringLiteral("one\ntwo\n\nthree"),
        QStringLiteral("one\r\ntwo\r\nthree\r\n"),
        QStringLiteral("mixed\r\nbreaks\rand\nmore\u2029end"),
        longLine + QStringLiteral("\nafter\n") + longLine,
        QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e \U0001F600\n").repeated(50),
    };
    for (const QString& note : cases) {
        for (const int slice : {1, 7, 4096, 100000}) {
            scrivloom::NoteTextView view;
            view.replaceAllText(note);
            SlicedTextCopy copy(sourceOf(view), slice);
            std::optional<QString> handed;
            copy.start([&handed](QString text) { handed = std::move(text); });
            turnsUntilDone(copy);
            ASSERT_TRUE(handed.has_value()) << "slice " << slice;
            EXPECT_EQ(*handed, view.string()) << "slice " << slice;
            EXPECT_EQ(*handed, note) << "slice " << slice;
        }
    }
}

TEST(SlicedTextCopy, ATextNoLongerThanASliceIsHandedAtOnce) {
    scrivloom::NoteTextView view;
    view.replaceAllText(QStringLiteral("short\nnote"));
    SlicedTextCopy copy(sourceOf(view), 10);
    std::optional<QString> handed;
    copy.start([&handed](QString text) { handed = std::move(text); });
    EXPECT_EQ(handed, QStringLiteral("short\nnote"));
    EXPECT_FALSE(copy.isCopying());
}

// An edit between two slices abandons the copy; a start at the same revision
// goes on with the copy under way and hands its text to the later completion.
TEST(SlicedTextCopy, AnEditAbandonsTheCopyAndALaterStartJoinsTheOneUnderWay) {
    scrivloom::NoteTextView view;
    view.replaceAllText(QStringLiteral("abcdefghij").repeated(10));
    SlicedTextCopy copy(sourceOf(view), 10);
    int first = 0;
    std::optional<QString> second;
    copy.start([&first](QString) { ++first; });
    platform::Dispatch::drainMain();
    copy.start([&second](QString text) { second = std::move(text); });
    EXPECT_EQ(turnsUntilDone(copy), 8);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, view.string());

    second.reset();
    copy.start([&second](QString text) { second = std::move(text); });
    platform::Dispatch::drainMain();
    QTextCursor cursor(view.document());
    view.lines().insert(cursor, QStringLiteral("new "));
    turnsUntilDone(copy);
    EXPECT_FALSE(second.has_value()) << "handed a text that an edit made stale";
    EXPECT_FALSE(copy.isCopying());
}

TEST(SlicedTextCopy, ACopyLetGoOfBeforeItIsWholeHandsNothing) {
    scrivloom::NoteTextView view;
    view.replaceAllText(QStringLiteral("abcdefghij").repeated(10));
    bool handed = false;
    {
        SlicedTextCopy copy(sourceOf(view), 10);
        copy.start([&handed](QString) { handed = true; });
    }
    for (int turn = 0; turn < 20; ++turn) {
        platform::Dispatch::drainMain();
    }
    EXPECT_FALSE(handed);
    SlicedTextCopy copy(sourceOf(view), 10);
    copy.start([&handed](QString) { handed = true; });
    copy.cancel();
    for (int turn = 0; turn < 20; ++turn) {
        platform::Dispatch::drainMain();
    }
    EXPECT_FALSE(handed);
}

}  // namespace
