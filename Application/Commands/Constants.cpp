#include "Application/Commands/Constants.h"

#include <algorithm>
#include <string>

#include "Application/Commands/WrapWidth.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {
namespace {

void storeWidth(const std::optional<QString>& answer, const char* key, std::int64_t lowest) {
    const auto typed = answer ? decimalIntegerValue(*answer) : std::nullopt;
    const std::int64_t width = std::max(typed.value_or(kDefaultWrapLength), lowest);
    platform::UserDefaults::standard().setString(std::to_string(width), key);
}

}  // namespace

namespace Constants {

void setDefaultWrapLength(const std::optional<QString>& answer) {
    storeWidth(answer, kWrapLengthKey, kLowestWrapLength);
}

void setDefaultCodeCommentWrapLength(const std::optional<QString>& answer) {
    storeWidth(answer, kCodeCommentWrapLengthKey, kLowestCodeCommentWrapLength);
}

}  // namespace Constants

}  // namespace scrivloom
