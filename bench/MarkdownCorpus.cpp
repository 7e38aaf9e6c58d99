/*
 * Builds the same Markdown text on every call, appending whole sections until their UTF-8 size
 * reaches the requested count. A word generator drives it: a 64-bit linear congruential sequence,
 * always seeded at 42, chooses every word. Each section has a heading, a paragraph with emphasis,
 * strong text, a code span and a link, a nested list, a nested quote and a fenced code block, and
 * every fifth section adds a rule. The size is only checked between sections, so the text
 * overshoots by up to one section.
 */
#include "bench/MarkdownCorpus.h"

#include <QStringList>
#include <array>

namespace loombench {

namespace {

class Words {
public:
    QString next() {
        // Only the high bits (state_ >> 33) choose the word, because the low bits of a
        // power-of-two-modulus linear congruential sequence repeat with short periods.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return QString::fromUtf16(kWords[(state_ >> 33) % kWords.size()]);
    }
    QString sentence(int count) {
        QStringList words;
        for (int i = 0; i < count; ++i) {
            words << next();
        }
        return words.join(QLatin1Char(' '));
    }

private:
    static constexpr std::array<const char16_t*, 24> kWords = {
        u"loom",   u"thread", u"weave",  u"pattern", u"warp",   u"weft",   u"shuttle", u"spindle",
        u"fabric", u"colour", u"stripe", u"border",  u"knot",   u"needle", u"cotton",  u"linen",
        u"wool",   u"silk",   u"dye",    u"indigo",  u"madder", u"twill",  u"satin",   u"café"};
    std::uint64_t state_ = 42;
};

}  // namespace

QString markdownCorpus(std::int64_t bytes) {
    Words words;
    QString text;
    int section = 0;
    std::int64_t size = 0;
    // A count of zero or less gives an empty string.
    while (size < bytes) {
        QString block;
        ++section;
        block += QStringLiteral("## Section %1: %2\n\n").arg(section).arg(words.sentence(3));
        block += words.sentence(12) + QStringLiteral(" *") + words.sentence(2) + QStringLiteral("* and **") +
                 words.sentence(2) + QStringLiteral("** with `") + words.next() +
                 QStringLiteral("()` and a [") + words.next() + QStringLiteral("](https://example.com/") +
                 words.next() + QStringLiteral(").\n") + words.sentence(15) + QStringLiteral(".\n\n");
        block += QStringLiteral("- ") + words.sentence(6) + QStringLiteral("\n- ") + words.sentence(5) +
                 QStringLiteral("\n  1. ") + words.sentence(4) + QStringLiteral("\n  2. ") +
                 words.sentence(4) + QStringLiteral("\n\n");
        block += QStringLiteral("> ") + words.sentence(10) + QStringLiteral("\n> > ") + words.sentence(6) +
                 QStringLiteral("\n\n");
        block += QStringLiteral("```cpp\nint ") + words.next() + QStringLiteral(" = 1;\nreturn ") +
                 words.next() + QStringLiteral(";\n```\n\n");
        // Sections 5, 10, 15 and so on end with a thematic break.
        if (section % 5 == 0) {
            block += QStringLiteral("---\n\n");
        }
        // The size is counted in UTF-8, not QString length: "café" is 5 bytes but 4 UTF-16 units.
        size += block.toUtf8().size();
        text += block;
    }
    return text;
}

}  // namespace loombench
