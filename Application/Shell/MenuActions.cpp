#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

namespace {

bool boolSetting(const char* key) {
    return platform::UserDefaults::standard().boolForKey(key);
}

}  // namespace

std::optional<int> AppDelegate::defaultActionOfSelector(std::string_view selector) {
    const std::pair<std::string_view, int> defaultActions[] = {{"setDefaultReplace:", 0},
                                                               {"setDefaultCopy:", 1},
                                                               {"setDefaultAppend:", 2},
                                                               {"setDefaultPrepend:", 3}};
    for (const auto& [name, value] : defaultActions) {
        if (selector == name) {
            return value;
        }
    }
    return std::nullopt;
}

MenuItemState AppDelegate::validateMenuItem(std::string_view selector) const {
    MenuItemState state = menuItemState(selector);
    // perform() refuses these while runs wait.
    if (startsRun(selector) && runWaits()) {
        state.enabled = false;
    }
    return state;
}

MenuItemState AppDelegate::menuItemState(std::string_view selector) const {
    if (const auto action = defaultActionOfSelector(selector)) {
        return {true, defaultAction() == *action, std::nullopt};
    }
    if (selector == "StreamToMarked:") {
        return {true, isStreamingToMarked, std::nullopt};
    }
    if (selector == "toggleWrapLines:") {
        return {true, !boolSetting("doesNotWrapLines"), std::nullopt};
    }
    if (selector == "toggleLineNumbers:") {
        return {true, boolSetting("showsLineNumbers"), std::nullopt};
    }
    if (selector == "toggleInvisibleCharacters:") {
        return {true, boolSetting("showsInvisibleCharacters"), std::nullopt};
    }
    if (selector == "repeatLastScript:") {
        if (!lastScript) {
            return {false, std::nullopt, std::nullopt};
        }
        return {true, std::nullopt, QStringLiteral("Repeat ") + lastScript->name()};
    }
    if (selector == "repeatLastCommand:") {
        if (!theCommand) {
            return {false, std::nullopt, std::nullopt};
        }
        return {true, std::nullopt, QStringLiteral("Repeat ") + theCommand->name()};
    }
    return {};
}

void AppDelegate::newText() {
    if (NoteEditing* editor = currentTextEditorViewController()) {
        editor->replaceAllText(QString());
        showMainWindow();
    }
}

void AppDelegate::setDefaultAction(int action) {
    platform::UserDefaults::standard().setInteger(action, "defaultAction");
}

}  // namespace scrivloom
