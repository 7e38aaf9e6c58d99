#pragma once

#include <vector>

namespace platform {

// Raw values are the platform's, so numbers stored by older code read back alike.
enum class TextAlignment : int { left = 0, right = 1, center = 2, justified = 3, natural = 4 };

enum class LineBreakMode : int {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

enum class WritingDirection : int { natural = -1, leftToRight = 0, rightToLeft = 1 };

// A tab stop: where the text after a tab character starts and how it lines up there.
struct TextTab {
    TextAlignment alignment = TextAlignment::left;
    double location = 0;
    bool operator==(const TextTab&) const = default;
};

// The settings of a default paragraph, written down once: every paragraph
// style starts from these, and "unchanged" means "equal to these".
namespace paragraph_defaults {

inline constexpr double kLineSpacing = 0;
inline constexpr double kParagraphSpacing = 0;
inline constexpr TextAlignment kAlignment = TextAlignment::natural;
inline constexpr double kFirstLineHeadIndent = 0;
inline constexpr double kHeadIndent = 0;
inline constexpr double kTailIndent = 0;
inline constexpr LineBreakMode kLineBreakMode = LineBreakMode::byWordWrapping;
inline constexpr double kMinimumLineHeight = 0;
inline constexpr double kMaximumLineHeight = 0;
inline constexpr WritingDirection kBaseWritingDirection = WritingDirection::natural;
inline constexpr double kLineHeightMultiple = 0;
inline constexpr double kParagraphSpacingBefore = 0;
inline constexpr float kHyphenationFactor = 0;
inline constexpr double kDefaultTabInterval = 0;
// Twelve left-aligned stops, 28 points apart, the first at 28.
inline constexpr int kTabStopCount = 12;
inline constexpr double kTabStopInterval = 28;

std::vector<TextTab> tabStops();

}  // namespace paragraph_defaults

// How the lines of a paragraph are laid out. A value: copies are independent.
struct ParagraphStyle {
    double lineSpacing = paragraph_defaults::kLineSpacing;
    double paragraphSpacing = paragraph_defaults::kParagraphSpacing;
    TextAlignment alignment = paragraph_defaults::kAlignment;
    double firstLineHeadIndent = paragraph_defaults::kFirstLineHeadIndent;
    double headIndent = paragraph_defaults::kHeadIndent;
    // Positive: distance from the leading margin; zero or negative: from the trailing one.
    double tailIndent = paragraph_defaults::kTailIndent;
    LineBreakMode lineBreakMode = paragraph_defaults::kLineBreakMode;
    double minimumLineHeight = paragraph_defaults::kMinimumLineHeight;
    double maximumLineHeight = paragraph_defaults::kMaximumLineHeight;
    WritingDirection baseWritingDirection = paragraph_defaults::kBaseWritingDirection;
    double lineHeightMultiple = paragraph_defaults::kLineHeightMultiple;
    double paragraphSpacingBefore = paragraph_defaults::kParagraphSpacingBefore;
    float hyphenationFactor = paragraph_defaults::kHyphenationFactor;
    std::vector<TextTab> tabStops = paragraph_defaults::tabStops();
    double defaultTabInterval = paragraph_defaults::kDefaultTabInterval;

    // A paragraph style with every setting at its default.
    static const ParagraphStyle& defaultStyle();

    bool operator==(const ParagraphStyle&) const = default;
};

}  // namespace platform
