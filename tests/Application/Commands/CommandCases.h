#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "Application/Commands/Command.h"

namespace commandcases {

// An input and what a transformation makes of it, both UTF-8.
struct Row {
    const char* input;
    const char* expected;
};

inline QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using Make = std::function<std::unique_ptr<scrivloom::Command>()>;

template <typename T>
Make maker() {
    return [] { return std::make_unique<T>(); };
}

// One command, its exact title, and what it makes of an input (UTF-8).
struct Case {
    Make make;
    const char* title;
    const char* input;
    const char* expected;
};

// Runs the command of `c` on its input and checks the contract of an
// in-memory command: the title, one completion already made when run()
// returned, success, the expected text; and an empty text gives an empty one.
void expectInMemoryRun(const Case& c);

// Runs a command that hands its text to a system tool and checks that it
// reports only after run() returned, once, with success and `expected`.
void expectToolRun(scrivloom::Command& command, const QString& input, const QString& expected);

// A fixture that starts every test with fresh command state and the current
// locale pinned to "en_US", and puts the previous locale back afterwards.
class PinnedLocaleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::string previousLocale_;
};

}  // namespace commandcases
