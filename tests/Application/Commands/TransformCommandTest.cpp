/*
 * Tests the command that applies a title-bearing text function either at once or in the background
 * and reports the result through its completion handler. A function that returns no text makes the
 * run fail without text, and each run adds a history entry under the command's title. A background
 * run works on the text the command held when run() was called. An at-once run completes before
 * run() returns only below kAtOnceLength characters. At that length or longer, the function runs
 * on another thread and the completion arrives later on the main thread.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QThread>
#include <optional>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/TransformCommand.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/CommandRunner.h"

namespace {

using scrivloom::TransformCommand;
using scrivloom::TransformPlace;

// Concatenates the text with itself, so "ab" becomes "abab" and a length of n comes back as 2n,
// easy to check in any place.
std::optional<QString> doubled(const QString& text) {
    return text + text;
}

// Always declines, which the command must turn into a failed run with no text.
std::optional<QString> refused(const QString&) {
    return std::nullopt;
}

class TransformCommandTest : public ::testing::Test {
protected:
    // Each test starts from empty command state, so the history count below is exact.
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(TransformCommandTest, RunsItsTransformUnderItsTitleInEitherPlace) {
    struct Case {
        TransformPlace place;
        // Completions already made when run() returned.
        int callsAtReturn;
    };
    // An at-once run on "ab" has already completed when run() returns (1); a background run has
    // not (0).
    for (const Case c : {Case{TransformPlace::AtOnce, 1}, Case{TransformPlace::InBackground, 0}}) {
        // The reset is repeated per case, or the second case would find three history entries
        // instead of two.
        support::resetCommandState();
        TransformCommand command(QStringLiteral("Double It"), doubled, c.place);
        EXPECT_EQ(command.name(), QStringLiteral("Double It"));
        command.text = QStringLiteral("ab");
        const support::PendingRun run(command);
        EXPECT_EQ(run.result().calls, c.callsAtReturn);
        const support::CommandResult result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, QStringLiteral("abab"));
        // The run went through willRun: "The Beginning", then this run's entry.
        ASSERT_EQ(scrivloom::commandHistory().size(), 2u);
        EXPECT_EQ(scrivloom::commandHistory().back().name, QStringLiteral("Double It"));
    }
}

TEST_F(TransformCommandTest, NoResultIsAFailureWithoutText) {
    for (const TransformPlace place : {TransformPlace::AtOnce, TransformPlace::InBackground}) {
        TransformCommand command(QStringLiteral("Refuse"), refused, place);
        command.text = QStringLiteral("kept");
        const support::CommandResult result = support::runCommand(command);
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        // The command's input "kept" is not passed back when the transform declines.
        EXPECT_EQ(result.text, std::nullopt);
    }
}

TEST_F(TransformCommandTest, ABackgroundRunTransformsTheTextItWasGiven) {
    TransformCommand command(QStringLiteral("Double It"), doubled, TransformPlace::InBackground);
    command.text = QStringLiteral("x");
    const support::PendingRun run(command);
    // New input handed over while the run is under way belongs to the next run.
    command.text = QStringLiteral("other");
    EXPECT_EQ(run.wait().text, QStringLiteral("xx"));
}

TEST_F(TransformCommandTest, ALongTextIsTransformedOffTheMainThreadAndCompletesOnIt) {
    // A transform of a long note on the main thread would freeze the window
    // for as long as it takes.
    QThread* transformedOn = nullptr;
    QThread* completedOn = nullptr;
    TransformCommand command(
        QStringLiteral("Double It"),
        [&transformedOn](const QString& text) -> std::optional<QString> {
            transformedOn = QThread::currentThread();
            return text + text;
        },
        TransformPlace::AtOnce);
    // Exactly kAtOnceLength is the shortest text sent off the main thread; the next test checks
    // one character less.
    command.text = QString(TransformCommand::kAtOnceLength, u'a');
    support::CommandResult result;
    // The handler is written out here rather than taken from the support helpers so it can record
    // the thread the completion runs on.
    command.run([&](std::optional<QString> text, bool success) {
        completedOn = QThread::currentThread();
        ++result.calls;
        result.text = std::move(text);
        result.success = success;
    });
    // Even in the AtOnce place, a text this long has not completed when run() returns.
    EXPECT_EQ(result.calls, 0);
    // Pumps the main loop until the completion is delivered back to this thread.
    platform::MainLoop::runUntil([&result] { return result.calls > 0; });
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QString(2 * TransformCommand::kAtOnceLength, u'a'));
    EXPECT_NE(transformedOn, QThread::currentThread());
    EXPECT_EQ(completedOn, QThread::currentThread());
}

TEST_F(TransformCommandTest, AShortTextJustBelowTheLimitCompletesAtOnce) {
    TransformCommand command(QStringLiteral("Double It"), doubled, TransformPlace::AtOnce);
    command.text = QString(TransformCommand::kAtOnceLength - 1, u'a');
    const support::PendingRun run(command);
    // With kAtOnceLength - 1 characters the completion has already happened when run() returns, so
    // the limit is exclusive.
    EXPECT_EQ(run.result().calls, 1);
}

}  // namespace
