#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>

#include "Application/Commands/Command.h"
#include "tests/support/FakeShell.h"
#include "tests/support/PinnedLocale.h"

namespace commandcases {

// An input and what a transformation makes of it, both UTF-8.
struct Row {
    const char* input;
    const char* expected;
};

inline QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using Make = std::function<std::shared_ptr<scrivloom::Command>()>;

template <typename T>
Make maker() {
    return [] { return std::make_shared<T>(); };
}

// The command of the action table's row named `name` ("ZKeepLetters"), made
// the way a menu makes it. The row is looked up when the command is made, so
// a table of cases may hold this before the action table is built; a name
// without a row fails the test that makes it.
Make fromTable(const char* name);

// One command, its exact title, and what it makes of an input (UTF-8).
struct Case {
    Make make;
    const char* title;
    const char* input;
    const char* expected;
};

// Runs the command of `c` on its input and checks the title, one completion
// already made when run() returned, success and the expected text.
void expectImmediateRun(const Case& c);

// The contract of an in-memory command: expectImmediateRun, and an empty text
// gives an empty one.
void expectInMemoryRun(const Case& c);

// The contract of an in-memory command that works on a global queue: the
// title, no completion yet when run() returned, then exactly one with success
// and the expected text; an empty text gives an empty one.
void expectBackgroundRun(const Case& c);

// Runs a command that hands its text to a system tool and checks that it
// reports only after run() returned, once, with success and `expected`.
void expectToolRun(scrivloom::Command& command, const QString& input, const QString& expected);

// Runs a command that asks for an answer in a sheet of `shell`, cancels the
// sheet and checks that the run is called off: it completes once, with no
// text and no success, before its first step, so that no history entry is
// made and no run counted.
void expectCancelledRun(support::FakeShell& shell, scrivloom::Command& command, const QString& input);

// Runs a command that asks for an answer while `shell` can show no sheet and
// checks that nothing is shown and the run is called off at once, as by a
// Cancel.
void expectNoSheetEndsAsCancelled(support::FakeShell& shell, scrivloom::Command& command,
                                  const QString& input);

// A fixture that starts every test with fresh command state and the current
// locale pinned to "en_US", and puts the previous locale back afterwards.
class PinnedLocaleTest : public ::testing::Test {
protected:
    void SetUp() override;

private:
    support::PinnedLocale locale_;
};

}  // namespace commandcases
