#pragma once

namespace platform {

// Underline and strikethrough styles: a line style, an optional pattern and the
// by-word flag, combined by bitwise or; the raw value is what styled text stores.
namespace underline {

inline constexpr int kNone = 0x00;
inline constexpr int kSingle = 0x01;
inline constexpr int kThick = 0x02;
inline constexpr int kDouble = 0x09;
inline constexpr int kPatternDot = 0x0100;
inline constexpr int kPatternDash = 0x0200;
inline constexpr int kPatternDashDot = 0x0300;
inline constexpr int kPatternDashDotDot = 0x0400;
inline constexpr int kByWord = 0x8000;

}  // namespace underline

}  // namespace platform
