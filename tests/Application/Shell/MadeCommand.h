#pragma once

#include <gtest/gtest.h>

#include <typeinfo>

#include "Application/Commands/TransformCommand.h"
#include "Application/Shell/ActionTable.h"

namespace shelltest {

// The command an action table row stands for: a class of its own, or a
// TransformCommand row under its design name ("ZKeepLetters").
struct MadeCommand {
    const std::type_info* type = nullptr;
    const char* name = nullptr;
};

template <typename CommandClass>
MadeCommand ofClass() {
    return {&typeid(CommandClass), nullptr};
}

inline MadeCommand transformNamed(const char* name) {
    return {&typeid(scrivloom::TransformCommand), name};
}

// Expects `action` to make the command `expected` stands for.
inline void expectMakes(const scrivloom::Action& action, const MadeCommand& expected) {
    const auto command = action.makeCommand();
    ASSERT_NE(command, nullptr) << action.selector;
    EXPECT_EQ(typeid(*command), *expected.type) << action.selector;
    EXPECT_EQ(action.name, expected.name != nullptr ? expected.name : "") << action.selector;
}

}  // namespace shelltest
