#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace scrivloom {

// An action of `Target` (a member taking nothing) under the selector that
// menus send for it ("copyAll:").
template <typename Target>
using NamedAction = std::pair<std::string_view, void (Target::*)()>;

// Runs on `target` the action of `actions` named `selector`. Answers false,
// running nothing, when no action has that name.
template <typename Target, std::size_t Count>
bool performNamedAction(Target& target, std::string_view selector,
                        const NamedAction<Target> (&actions)[Count]) {
    for (const auto& [name, action] : actions) {
        if (selector == name) {
            (target.*action)();
            return true;
        }
    }
    return false;
}

}  // namespace scrivloom
