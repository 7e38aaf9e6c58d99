#include <gtest/gtest.h>

#include <QString>

#include "Application/Commands/Command.h"
#include "Application/Integrations/HaHaServices.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

using scrivloom::HaHaServices;
using scrivloom::ServiceDeclaration;
using scrivloom::ZRunThirdPartyService;

ServiceDeclaration filter(const QString& title, const QString& program, QStringList arguments = {},
                          std::chrono::milliseconds timeLimit = ServiceDeclaration::kDefaultTimeLimit) {
    ServiceDeclaration declaration;
    declaration.title = title;
    declaration.program = program;
    declaration.arguments = std::move(arguments);
    declaration.timeLimit = timeLimit;
    return declaration;
}

class RunThirdPartyService : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        HaHaServices::shared().setServices({
            filter(QStringLiteral("Reverse Each Line (rev)"), QStringLiteral("rev")),
            filter(QStringLiteral("Reverse Each Line (tac)"), QStringLiteral("tac")),
            filter(
                QStringLiteral("Fail Loudly"), QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("echo 'bad input here' >&2; echo more >&2; exit 3")}),
            filter(QStringLiteral("Never Ends"), QStringLiteral("/bin/sleep"), {QStringLiteral("600")},
                   std::chrono::milliseconds(200)),
            filter(QStringLiteral("Flood"), QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("head -c 4194304 /dev/zero | tr '\\0' x >&2; tr a-z A-Z")}),
            filter(QStringLiteral("Binary"), QStringLiteral("/usr/bin/printf"),
                   {QStringLiteral("\\377\\376")}),
            filter(QStringLiteral("Nowhere"), QStringLiteral("no-such-program-on-any-path")),
            filter(QStringLiteral("Relative"), QStringLiteral("bin/cat")),
            filter(QStringLiteral("Silent"), QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("cat >/dev/null")}),
        });
    }
    void TearDown() override {
        HaHaServices::shared().setServices({});
        support::resetCommandState();
    }

    // Runs the filter listed as `title`, capturing what the run told on
    // standard error.
    support::CommandResult run(const std::optional<QString>& title, const QString& text) {
        ZRunThirdPartyService command;
        command.thirdPartyServiceName = title;
        command.text = text;
        testing::internal::CaptureStderr();
        const support::CommandResult result = support::runCommand(command);
        told = testing::internal::GetCapturedStderr();
        return result;
    }

    int linesTold() const { return int(std::count(told.begin(), told.end(), '\n')); }

    support::FakeShell shell;
    std::string told;
};

TEST_F(RunThirdPartyService, TheFilterFoundByThePaletteTitleGivesItsOutputOrLeavesTheTextWhenItWritesNone) {
    // A filter that only acts on the text (speaks it, prints it) writes nothing back.
    // Two filters whose titles share a run name each run when picked; a title
    // that no filter carries runs the first filter of its run name.
    const struct {
        const char16_t* title;
        const char16_t* input;
        const char16_t* output;
    } rows[] = {
        {u"Reverse Each Line (rev)", u"abc\nhello", u"cba\nolleh"},
        {u"Reverse Each Line (tac)", u"a\nb\n", u"b\na\n"},
        {u"Reverse Each Line (as once listed)", u"ab", u"ba"},
        {u"Silent", u"my whole note", u"my whole note"},
    };
    for (const auto& row : rows) {
        const auto result = run(QString::fromUtf16(row.title), QString::fromUtf16(row.input));
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, QString::fromUtf16(row.output));
        EXPECT_EQ(told, "");
    }
}

TEST_F(RunThirdPartyService, TheRunIsCountedUnderTheTitleAndRecordedUnderTheCommandsName) {
    const std::string key = "command_run_Reverse Each Line (rev)";
    platform::UserDefaults::standard().removeObject(key);
    run(QStringLiteral("Reverse Each Line (rev)"), QStringLiteral("x"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(key), 1);
    ASSERT_FALSE(scrivloom::commandHistory().empty());
    EXPECT_EQ(scrivloom::commandHistory().back().name, QStringLiteral("Run Third Party Service"));
}

TEST_F(RunThirdPartyService, EveryFailureEndsTheRunWithoutTextAndIsToldInOneLine) {
    const struct {
        std::optional<QString> title;
        const char* told;
    } rows[] = {
        {QStringLiteral("Fail Loudly"), "ended with status 3: bad input here"},
        {QStringLiteral("Never Ends"), "was ended after 0.2 s, the longest it may run"},
        {QStringLiteral("Binary"), "something other than UTF-8 text"},
        {QStringLiteral("Nowhere"), "which is not there"},
        {QStringLiteral("Relative"), "which is not there"},
        {QStringLiteral("Unknown (x)"), "\"Unknown\" is not offered by any program"},
    };
    for (const auto& row : rows) {
        const auto result = run(row.title, QStringLiteral("input"));
        EXPECT_EQ(result.calls, 1) << row.told;
        EXPECT_FALSE(result.success) << row.told;
        EXPECT_FALSE(result.text) << row.told;
        EXPECT_NE(told.find(row.told), std::string::npos) << told;
        EXPECT_EQ(linesTold(), 1) << told;
    }
}

TEST_F(RunThirdPartyService, AFloodOfStandardErrorNeitherStallsTheFilterNorReachesOurs) {
    const auto result = run(QStringLiteral("Flood"), QStringLiteral("quiet please"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("QUIET PLEASE"));
    EXPECT_EQ(told, "");
}

TEST_F(RunThirdPartyService, WithoutAServiceNameNothingRunsAndNothingIsTold) {
    const auto result = run(std::nullopt, QStringLiteral("input"));
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.text);
    EXPECT_EQ(told, "");
}

TEST(TakeSnapshot, CompletesWithItsInputAndLeavesAHistoryEntryHoldingIt) {
    support::resetCommandState();
    support::FakeShell shell;
    for (const QString& text : {QString(), QStringLiteral("note text\n")}) {
        scrivloom::ZSnapshot snapshot;
        snapshot.text = text;
        const auto result = support::runCommand(snapshot);
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, text);
        ASSERT_FALSE(scrivloom::commandHistory().empty());
        EXPECT_EQ(scrivloom::commandHistory().back().name, QStringLiteral("Take Snapshot"));
    }
    support::resetCommandState();
}

}  // namespace
