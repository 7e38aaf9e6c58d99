/*
 * Reads a typed wrap width and stores it, raised to a floor, as decimal text in one of two string
 * settings.
 */
#include "Application/Commands/Constants.h"

#include <algorithm>
#include <string>

#include "Application/Commands/Settings.h"
#include "Application/Commands/WrapWidth.h"

namespace scrivloom {
namespace {

void storeWidth(const std::optional<QString>& answer, const StringSetting& setting, std::int64_t lowest) {
    const auto typed = answer ? decimalIntegerValue(*answer) : std::nullopt;
    // For example, an answer of "3" for the code comment width gives typed 3, which is raised to
    // the floor of 5, so "5" is stored; no answer stores kDefaultWrapLength.
    const std::int64_t width = std::max(typed.value_or(kDefaultWrapLength), lowest);
    setting.set(std::to_string(width));
}

}  // namespace

namespace Constants {

void setDefaultWrapLength(const std::optional<QString>& answer) {
    storeWidth(answer, settings::wrapLength(), kLowestWrapLength);
}

void setDefaultCodeCommentWrapLength(const std::optional<QString>& answer) {
    storeWidth(answer, settings::codeCommentWrapLength(), kLowestCodeCommentWrapLength);
}

}  // namespace Constants

}  // namespace scrivloom
