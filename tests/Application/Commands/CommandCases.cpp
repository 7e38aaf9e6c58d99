#include "tests/Application/Commands/CommandCases.h"

#include "Platform/Text/Locale.h"
#include "tests/support/CommandRunner.h"

namespace commandcases {

void expectInMemoryRun(const Case& c) {
    SCOPED_TRACE(c.title);
    auto command = c.make();
    EXPECT_EQ(command->name(), QString::fromUtf8(c.title));
    command->text = QString::fromUtf8(c.input);
    support::PendingRun run(*command);
    EXPECT_EQ(run.result().calls, 1);
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QString::fromUtf8(c.expected));

    command->text.clear();
    const auto empty = support::runCommand(*command);
    EXPECT_EQ(empty.text, QString());
    EXPECT_TRUE(empty.success);
}

void expectToolRun(scrivloom::Command& command, const QString& input, const QString& expected) {
    SCOPED_TRACE(command.name().toStdString() + " of \"" + input.toStdString() + "\"");
    command.text = input;
    support::PendingRun run(command);
    EXPECT_EQ(run.result().calls, 0);
    const auto result = run.wait(30.0);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, expected);
}

void PinnedLocaleTest::SetUp() {
    previousLocale_ = platform::currentLocale();
    platform::setCurrentLocale("en_US");
    support::resetCommandState();
}

void PinnedLocaleTest::TearDown() {
    platform::setCurrentLocale(previousLocale_);
}

}  // namespace commandcases
