/*
 * Tests changedSpan, which compares two texts and returns a start plus the removed and added
 * lengths in UTF-16 units. The result is the smallest replacement that turns the first text into
 * the second without splitting a surrogate pair or a CRLF. Every case is also replayed by applying
 * the span to the first text, to prove it really produces the second.
 */
#include <gtest/gtest.h>

#include <QString>

#include "Application/Editor/ChangedSpan.h"

namespace {

using scrivloom::ChangedSpan;
using scrivloom::changedSpan;

// Matching from the front comes first, so "aa" to "aaa" reports the insertion at 2, and "aaaa" to
// "aa" removes 2 at 2. In "sorted lines" only the final "\n" is shared, which leaves 3 removed and
// 3 added. Each emoji is two UTF-16 units, so a shared surrogate would give a one-unit span, and
// the span is widened to 2. For "CR that gains an LF", inserting "\n" alone at 2 would split a
// line break, so "\r" at 1 is replaced by "\r\n", removing 1 and adding 2.
TEST(ChangedSpan, IsTheShortestReplacementThatCutsNoCharacterOrLineBreak) {
    struct Case {
        const char16_t* name;
        QString before;
        QString after;
        ChangedSpan expected;
    };
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString laugh = QString::fromUtf16(u"\U0001F602");  // shares its high surrogate
    const Case cases[] = {
        {u"equal", QStringLiteral("same"), QStringLiteral("same"), {4, 0, 0}},
        {u"both empty", QString(), QString(), {0, 0, 0}},
        {u"from empty", QString(), QStringLiteral("new"), {0, 0, 3}},
        {u"to empty", QStringLiteral("old"), QString(), {0, 3, 0}},
        {u"one in the middle", QStringLiteral("abcXdef"), QStringLiteral("abcYYdef"), {3, 1, 2}},
        {u"appended", QStringLiteral("note"), QStringLiteral("note\nout"), {4, 0, 4}},
        {u"prepended", QStringLiteral("note"), QStringLiteral("out\nnote"), {0, 0, 4}},
        {u"repeats around the change", QStringLiteral("aa"), QStringLiteral("aaa"), {2, 0, 1}},
        {u"shrinks within a repeat", QStringLiteral("aaaa"), QStringLiteral("aa"), {2, 2, 0}},
        {u"sorted lines", QStringLiteral("b\na\n"), QStringLiteral("a\nb\n"), {0, 3, 3}},
        // The texts agree on the high surrogate of two emoji: the span
        // takes in the whole character on both sides.
        {u"emoji sharing a high surrogate",
         QStringLiteral("x") + smile + QStringLiteral("y"),
         QStringLiteral("x") + laugh + QStringLiteral("y"),
         {1, 2, 2}},
        {u"emoji sharing a low surrogate at the end",
         QString::fromUtf16(u"a\U0001F600"),
         QString::fromUtf16(u"a\U00010600"),
         {1, 2, 2}},
        {u"emoji inserted before another",
         QStringLiteral("a") + smile,
         QStringLiteral("a") + smile + smile,
         {3, 0, 2}},
        // A "\r" kept by both texts whose "\n" goes: the line break is
        // replaced whole.
        {u"CRLF that loses its LF", QStringLiteral("a\r\nb"), QStringLiteral("a\rb"), {1, 2, 1}},
        {u"CR that gains an LF", QStringLiteral("a\rb"), QStringLiteral("a\r\nb"), {1, 1, 2}},
        {u"LF that gains a CR", QStringLiteral("a\nb"), QStringLiteral("a\r\nb"), {1, 1, 2}},
        {u"line inserted between CRLF lines",
         QStringLiteral("a\r\nc\r\n"),
         QStringLiteral("a\r\nb\r\nc\r\n"),
         {3, 0, 3}},
        {u"CRLF lines reordered", QStringLiteral("b\r\na\r\n"), QStringLiteral("a\r\nb\r\n"), {0, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const ChangedSpan span = changedSpan(c.before, c.after);
        EXPECT_EQ(span.start, c.expected.start);
        EXPECT_EQ(span.removed, c.expected.removed);
        EXPECT_EQ(span.added, c.expected.added);
        // Whatever the span, it turns one text into the other.
        QString made = c.before;
        // The added text is taken from the second text at the same start, because the start is the
        // same in both texts.
        made.replace(span.start, span.removed, c.after.mid(span.start, span.added));
        EXPECT_EQ(made, c.after);
    }
}

}  // namespace
