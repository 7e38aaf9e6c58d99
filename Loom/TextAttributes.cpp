/*
 * Splits styled text into paragraph ranges, reads and adds font traits by checking the face Qt
 * matches, and walks attribute runs. Every enumerate function goes through enumerateAs, which
 * skips empty ranges, runs lacking the attribute and values its reader turns down; collectRanges
 * does the same walk but gathers the runs a predicate accepts.
 */
#include "Loom/TextAttributes.h"

#include <QFontInfo>

#include "Platform/Text/AttributeNames.h"

namespace loom {

namespace {

// Line feed, carriage return and U+2029 end a paragraph; U+2028 does not.
bool isParagraphSeparator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u2029';
}

// The end of the paragraph that holds `index`, its separator included.
qsizetype paragraphEnd(const QString& string, qsizetype index) {
    // Scans forward to the first separator, or to the string's size when there is none. For
    // "ab\r\ncd" from 0, it stops at 2 on '\r', sees '\n' next and returns 4, so CR LF counts as
    // one separator.
    qsizetype end = index;
    while (end < string.size() && !isParagraphSeparator(string.at(end).unicode())) {
        ++end;
    }
    if (end < string.size()) {
        const bool crlf = string.at(end) == u'\r' && end + 1 < string.size() && string.at(end + 1) == u'\n';
        end += crlf ? 2 : 1;
    }
    return end;
}

// Visits the stretches of `range` whose attribute `name` `read` turns into a T.
template <class T, class Read>
void enumerateAs(const platform::AttributedString& text, const platform::AttributeName& name,
                 platform::TextRange range, Read read,
                 const std::function<void(const T&, platform::TextRange)>& visit) {
    // An empty or negative range has no runs, so the attribute walk is not started.
    if (range.length <= 0) {
        return;
    }
    text.enumerateAttribute(name, range,
                            [&](const platform::AttributeValue* value, platform::TextRange run, bool&) {
                                if (value == nullptr) {
                                    return;
                                }
                                // A reader returning nothing drops the run, so a value of another
                                // kind is skipped rather than passed on.
                                if (const std::optional<T> typed = read(*value)) {
                                    visit(*typed, run);
                                }
                            });
}

template <class T>
std::optional<T> stored(const platform::AttributeValue& value) {
    // A null pointer becomes nothing; otherwise the pointed-to value is copied into the optional.
    const T* typed = value.get<T>();
    return typed ? std::optional<T>(*typed) : std::nullopt;
}

}  // namespace

std::vector<platform::TextRange> paragraphRanges(const platform::AttributedString& text) {
    std::vector<platform::TextRange> ranges;
    const QString& string = text.string();
    qsizetype start = 0;
    while (start < string.size()) {
        const qsizetype end = paragraphEnd(string, start);
        // Pieces shorter than two units are dropped. For "a\n\nb", {0,2} is kept, the lone "\n" at
        // 2 is dropped and the final "b" at 3 is dropped.
        if (end - start >= 2) {
            ranges.push_back({start, end - start});
        }
        start = end;
    }
    return ranges;
}

std::uint32_t symbolicTraits(const platform::Font& font) {
    std::uint32_t traits = font.symbolicTraits();
    // A fixed-pitch matched face adds monospace even when the font did not ask for it.
    if (QFontInfo(font.toQFont()).fixedPitch()) {
        traits |= platform::font_trait::kMonoSpace;
    }
    return traits;
}

std::optional<platform::Font> fontAddingTraits(const platform::Font& font, std::uint32_t traits) {
    std::uint32_t current = font.symbolicTraits();
    // Monospace counts as present only when it is asked for and the matched face is fixed-pitch,
    // so such a font is returned unchanged.
    if ((traits & platform::font_trait::kMonoSpace) && QFontInfo(font.toQFont()).fixedPitch()) {
        current |= platform::font_trait::kMonoSpace;
    }
    if ((current & traits) == traits) {
        return font;
    }
    // The new descriptor starts from the font's requested traits, not the widened set above, and
    // keeps the point size.
    platform::Font made(font.fontDescriptor().withSymbolicTraits(font.symbolicTraits() | traits),
                        font.pointSize());
    // Qt may still match a proportional face; in that case no font is returned.
    if ((traits & platform::font_trait::kMonoSpace) && !QFontInfo(made.toQFont()).fixedPitch()) {
        return std::nullopt;
    }
    return made;
}

std::vector<platform::TextRange> collectRanges(
    const platform::AttributedString& text, const platform::AttributeName& name, platform::TextRange range,
    const std::function<bool(const platform::AttributeValue&)>& test) {
    std::vector<platform::TextRange> ranges;
    if (range.length <= 0) {
        return ranges;
    }
    // Accepted runs are appended in the order the walk reports them; adjacent runs are not merged.
    text.enumerateAttribute(name, range,
                            [&](const platform::AttributeValue* value, platform::TextRange run, bool&) {
                                if (value != nullptr && test(*value)) {
                                    ranges.push_back(run);
                                }
                            });
    return ranges;
}

void enumerateFonts(const platform::AttributedString& text, platform::TextRange range,
                    const std::function<void(const platform::Font&, platform::TextRange)>& visit) {
    enumerateAs<platform::Font>(text, platform::attribute::kFont, range, stored<platform::Font>, visit);
}

void enumerateParagraphStyles(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const platform::ParagraphStyle&, platform::TextRange)>& visit) {
    enumerateAs<platform::ParagraphStyle>(text, platform::attribute::kParagraphStyle, range,
                                          stored<platform::ParagraphStyle>, visit);
}

void enumerateBlockBackgrounds(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const BlockBackgroundColorAttribute&, platform::TextRange)>& visit) {
    enumerateAs<BlockBackgroundColorAttribute>(text, blockBackgroundColorAttributeName(), range,
                                               BlockBackgroundColorAttribute::from, visit);
}

void enumerateQuoteStripes(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const QuoteStripeAttribute&, platform::TextRange)>& visit) {
    enumerateAs<QuoteStripeAttribute>(text, quoteStripeAttributeName(), range, QuoteStripeAttribute::from,
                                      visit);
}

void enumerateThematicBreaks(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const ThematicBreakAttribute&, platform::TextRange)>& visit) {
    enumerateAs<ThematicBreakAttribute>(text, thematicBreakAttributeName(), range,
                                        ThematicBreakAttribute::from, visit);
}

}  // namespace loom
