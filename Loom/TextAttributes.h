#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Loom/BlockAttributes.h"
#include "Platform/Text/AttributedString.h"

namespace loom {

// Small routines on styled text shared by the styler and the layout manager.

// The ranges of the paragraphs of `text` (each with its separator: line feed,
// carriage return, CR LF or U+2029), keeping only those at least two UTF-16
// units long: a lone separator or a one-character last paragraph is dropped.
std::vector<platform::TextRange> paragraphRanges(const platform::AttributedString& text);

// The symbolic traits of `font`: those it was asked for, plus monospace when
// the face Qt picks for it is fixed-pitch.
std::uint32_t symbolicTraits(const platform::Font& font);

// `font` with `traits` added: the font itself when it has them all already;
// nothing when no such face exists (monospace asked of a proportional family).
std::optional<platform::Font> fontAddingTraits(const platform::Font& font, std::uint32_t traits);

// The ranges within `range` over which attribute `name` has a value that `test` accepts.
std::vector<platform::TextRange> collectRanges(
    const platform::AttributedString& text, const platform::AttributeName& name, platform::TextRange range,
    const std::function<bool(const platform::AttributeValue&)>& test);

// Calls `visit` for every stretch of `range` whose attribute `name` holds a
// value of the expected kind; stretches without it, or with another kind, are skipped.
void enumerateFonts(const platform::AttributedString& text, platform::TextRange range,
                    const std::function<void(const platform::Font&, platform::TextRange)>& visit);
void enumerateParagraphStyles(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const platform::ParagraphStyle&, platform::TextRange)>& visit);
void enumerateBlockBackgrounds(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const BlockBackgroundColorAttribute&, platform::TextRange)>& visit);
void enumerateQuoteStripes(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const QuoteStripeAttribute&, platform::TextRange)>& visit);
void enumerateThematicBreaks(
    const platform::AttributedString& text, platform::TextRange range,
    const std::function<void(const ThematicBreakAttribute&, platform::TextRange)>& visit);

// The whole of `text`.
inline platform::TextRange wholeRange(const platform::AttributedString& text) {
    return {0, text.length()};
}

}  // namespace loom
