#pragma once

#include <optional>
#include <string>

namespace zedezedid {

// The user id as Common Schema logs carry it: unchanged when it already holds
// a ":" (it names its own kind), else "c:" (custom) in front; nothing stays
// nothing.
std::optional<std::string> ZEDEPrefixedUserIdFromUserId(const std::optional<std::string>& userId);

}  // namespace zedezedid
