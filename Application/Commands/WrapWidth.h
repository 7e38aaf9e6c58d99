#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

namespace scrivloom {

// The wrap widths as settings hold them: decimal text in
// settings::wrapLength() and settings::codeCommentWrapLength().

inline constexpr int kDefaultWrapLength = 80;
inline constexpr int kLowestWrapLength = 1;
inline constexpr int kLowestCodeCommentWrapLength = 5;

// An optional "+" or "-" followed by ASCII decimal digits and nothing else,
// within the signed 64-bit range; nothing for any other text.
std::optional<std::int64_t> decimalIntegerValue(QStringView text);

// The word and character wrap width: 80 when unset or not a number, at least 1.
int storedWrapLength();

// The comment-aware wrap width: 80 when unset, 5 when empty or not a number,
// at least 5.
int storedCodeCommentWrapLength();

}  // namespace scrivloom
