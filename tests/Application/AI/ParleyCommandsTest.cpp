/*
 * Tests for the AI text commands, run against a chat service on this machine. A test stores a key
 * with setParleyKey or installs an AnsweringKeychain, then tells the service how to answer the
 * chat path. It runs a command either to the end with runCommand or step by step with PendingRun,
 * whose result counts how many times the command reported back. Each test checks that count, the
 * text and the success flag, and how many requests reached the service and what they carried.
 * Command state and the stored key setting are cleared before each test, so counts, history and
 * keys start empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

#include "Application/AI/ParleyCommands.h"
#include "Application/AI/ParleyKey.h"
#include "Application/AI/ParleyPrompts.h"
#include "Application/AI/ParleyWrapper.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/RunRecords.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/AITestEnvironment.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/LocalChatService.h"
#include "tests/support/ManualTime.h"
#include "tests/support/TempDir.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kParleyKeySetting = "parleyKey";
// The host setting. An empty or missing value falls back to the default host, and a full URL is
// taken only in the forms the host test accepts.
constexpr const char* kParleyHostSetting = "parleyHost";

using namespace scrivloom;
using parley::testing::chatAnswer;
using parley::testing::LocalChatService;
using support::LocalHttpServer;

// Every test gets a keychain of its own, a chat service on 127.0.0.1 and a
// wrapper whose clients reach that service.
class ParleyCommandsTest : public ::testing::Test {
protected:
    // The key setting is cleared because a key left in the settings is moved into the keychain on
    // the next read. Without this, the no-key test could find a key.
    void SetUp() override {
        support::resetCommandState();
        platform::UserDefaults::standard().removeObject(kParleyKeySetting);
    }
    void TearDown() override { support::resetCommandState(); }

    // The messages of the one chat request the service received.
    nlohmann::json sentChat() {
        // The service's log covers the whole test, so this is meant for tests that send exactly
        // one chat.
        const auto requests = service.server().requests();
        EXPECT_EQ(requests.size(), 1U);
        // Returns null JSON when nothing was sent, so a failed count check does not also throw on
        // an empty list.
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    // Members are initialised in declaration order, so the environment must come before the
    // service reference taken from it.
    support::AITestEnvironment environment;
    LocalChatService& service = environment.service;
    support::FakeShell shell;
};

// Without a stored key, each command reports once with the settings message and fails. No run is
// counted, nothing enters the history and no request leaves.
TEST_F(ParleyCommandsTest, EveryCommandWithoutAKeyAnswersWithTheMessageAndDoesNothingElse) {
    std::vector<std::shared_ptr<Command>> commands = {
        std::make_shared<ZParleySummarizeText>(),
        std::make_shared<ZParleyImproveWriting>(),
        std::make_shared<ZParleyFixSpellingGrammer>(),
        std::make_shared<ZParleyExplainText>(),
        std::make_shared<ZParleyFreeform>(),
        std::make_shared<ZParleyTranslateText>(QStringLiteral("Arabic"))};
    for (const auto& command : commands) {
        command->text = QStringLiteral("text");
        const auto result = support::runCommand(*command, 60.0);
        EXPECT_EQ(result.calls, 1) << command->name().toStdString();
        EXPECT_EQ(
            result.text,
            QStringLiteral("To enable AI support, please enter your Parley key in Scrivloom's Settings."));
        EXPECT_FALSE(result.success);
        // A refused run does not count as a run of that command.
        EXPECT_EQ(scrivloom::RunRecords::runCount(*command), 0);
    }
    EXPECT_TRUE(commandHistory().empty());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// A keychain that answers every read with one status (and, with Success, one
// key), the way a locked keyring whose unlock the user refused answers
// Failure, and notes whether it was ever read on the main thread, where an
// unlock prompt would keep the window from painting.
class AnsweringKeychain : public platform::Keychain {
public:
    // The key is handed out only when the status is Success; with any other status the caller's
    // string is left untouched.
    AnsweringKeychain(platform::KeychainStatus status, std::string key)
        : status_(status), key_(std::move(key)) {}

    platform::KeychainStorage storage() const override { return {true, {}}; }
    // Every write and removal fails, so the status given at construction is the only answer the
    // keychain ever gives.
    platform::KeychainStatus add(const std::string&, const std::string&, const std::string&) override {
        return platform::KeychainStatus::Failure;
    }
    platform::KeychainStatus copy(const std::string&, const std::string&, std::string& secret) override {
        // Once set, the flag stays set, so a single main-thread read anywhere in the run is still
        // seen at the end.
        readOnMainThread = readOnMainThread || platform::Dispatch::main().isCurrent();
        ++reads;
        if (status_ == platform::KeychainStatus::Success) {
            secret = key_;
        }
        return status_;
    }
    platform::KeychainStatus remove(const std::string&, const std::string&) override {
        return platform::KeychainStatus::Failure;
    }
    platform::KeychainStatus removeAll(const std::string&) override {
        return platform::KeychainStatus::Failure;
    }

    // Both are atomic because reads happen off the main thread while the test polls them from it.
    std::atomic<bool> readOnMainThread{false};
    std::atomic<int> reads{0};

private:
    const platform::KeychainStatus status_;
    const std::string key_;
};

TEST_F(ParleyCommandsTest, TheKeychainsAnswerDecidesTheRunAndIsNeverAwaitedOnTheMainThread) {
    struct Case {
        const char* name;
        platform::KeychainStatus status;
        std::optional<QString> text;
        bool success;
        std::size_t requests;
    };
    const Case cases[] = {
        {"no key stored", platform::KeychainStatus::ItemNotFound,
         QStringLiteral("To enable AI support, please enter your Parley key in Scrivloom's Settings."), false,
         0},
        {"a keyring left locked", platform::KeychainStatus::Failure,
         QStringLiteral(
             "Your Parley key could not be read from the keyring. If the keyring is locked, unlock it "
             "and try again."),
         false, 0},
        {"a stored key", platform::KeychainStatus::Success, QStringLiteral("Answer."), true, 1},
    };
    // Set once for all cases. Only the Success case ever reaches it.
    service.answer("/v1/chat/completions", 200, chatAnswer("Answer."));
    for (const auto& c : cases) {
        // Reset between cases so one case's history and run records do not change the next case's
        // outcome.
        support::resetCommandState();
        const auto keychain = std::make_shared<AnsweringKeychain>(c.status, "sk-user");
        platform::Keychain::setStandard(keychain);
        // The count is taken first so each case measures only the requests it sent itself.
        const auto before = service.server().requestCount();
        ZParleyExplainText command;
        command.text = QStringLiteral("text");
        const support::PendingRun run(command);
        const auto result = run.wait(60.0);
        EXPECT_EQ(result.calls, 1) << c.name;
        EXPECT_EQ(result.text, c.text) << c.name;
        EXPECT_EQ(result.success, c.success) << c.name;
        EXPECT_EQ(service.server().requestCount() - before, c.requests) << c.name;
        // A history entry exists exactly when a request was sent, which is only with a stored key.
        EXPECT_EQ(run.entryID().has_value(), c.requests == 1) << c.name;
        EXPECT_FALSE(keychain->readOnMainThread) << c.name;
    }
    // Only the Success case sent anything, so the last request is that one, and it must carry the
    // key the keychain handed out.
    EXPECT_EQ(service.server().requests().back().header("Authorization"), "Bearer sk-user");
}

TEST_F(ParleyCommandsTest, ACommandGoneBeforeItsKeyIsReadEndsTheRunWithoutSending) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("Answer."));
    // Held in a unique_ptr so it can be destroyed while its run is still pending.
    auto command = std::make_unique<ZParleyFreeform>();
    command->text = QStringLiteral("text");
    const support::PendingRun run(*command);
    // Destroyed right after the start, before the key lookup can finish. The run must still end on
    // its own, once, with no text and no request.
    command.reset();
    const auto result = run.wait(60.0);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, std::nullopt);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(commandHistory().empty());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

TEST_F(ParleyCommandsTest, AnAnswerThatTricklesEndsAtTheDeadlineAndItsTransferStops) {
    // With manual time, the deadline moves only through MainLoop::advance, so the test decides
    // exactly when it passes.
    const support::ManualTime time;
    ASSERT_TRUE(setParleyKey("sk-user"));
    // The service starts answering but never finishes, so only the deadline can end this run.
    const auto trickling = service.trickle("/v1/chat/completions");
    // A language of its own, so that the run counters other tests read stay as they were.
    ZParleyTranslateText command(QStringLiteral("Swahili"));
    command.text = QStringLiteral("text");
    const support::PendingRun run(command);
    // Waiting until the service is answering ensures the deadline is measured against a request
    // really in flight.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return trickling->answering.load(); }, 60.0));
    // One unit short of the deadline the run must still be open; the final unit ends it.
    platform::MainLoop::advance(ParleyWrapper::kRequestDeadline - 1);
    EXPECT_EQ(run.result().calls, 0);
    platform::MainLoop::advance(1);
    const auto result = run.wait(60.0);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, QStringLiteral("The request timed out."));
    EXPECT_FALSE(result.success);
    // clientLeft shows the client closed the connection, rather than leaving the transfer running
    // after the run ended.
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return trickling->clientLeft.load(); }, 60.0));
}

TEST_F(ParleyCommandsTest, CancellingARunEndsItAtOnceAndStopsItsTransfer) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    const auto trickling = service.trickle("/v1/chat/completions");
    ZParleyTranslateText command(QStringLiteral("Tagalog"));
    command.text = QStringLiteral("text");
    // cancel reports false before a run exists, true once when it ends a live run, and false again
    // afterwards.
    EXPECT_FALSE(command.cancel());
    const support::PendingRun run(command);
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return trickling->answering.load(); }, 60.0));
    EXPECT_EQ(run.result().calls, 0);
    EXPECT_TRUE(command.cancel());
    // The run ends inside cancel itself, without waiting for the transfer to stop.
    EXPECT_EQ(run.result().calls, 1);
    EXPECT_EQ(run.result().text, std::nullopt);
    EXPECT_FALSE(run.result().success);
    EXPECT_FALSE(command.cancel());
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return trickling->clientLeft.load(); }, 60.0));
    // The stopped request's own end, which comes later, is not a second one.
    EXPECT_EQ(run.wait(1.0).calls, 1);
}

TEST_F(ParleyCommandsTest, ARunCancelledWhileItsKeyIsReadSendsNothing) {
    // The keychain answers Success, so without the cancel this run would send a request.
    const auto keychain = std::make_shared<AnsweringKeychain>(platform::KeychainStatus::Success, "sk-user");
    platform::Keychain::setStandard(keychain);
    service.answer("/v1/chat/completions", 200, chatAnswer("Answer."));
    ZParleyExplainText command;
    command.text = QStringLiteral("text");
    const support::PendingRun run(command);
    // Cancelled immediately after the start, while the key lookup is still pending.
    EXPECT_TRUE(command.cancel());
    EXPECT_EQ(run.result().calls, 1);
    // The lookup still ends on a worker; what it finds starts nothing.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return keychain->reads.load() > 0; }, 60.0));
    // The half-second wait gives a wrongly started request time to show up before the counts are
    // checked.
    run.wait(0.5);
    EXPECT_EQ(run.result().calls, 1);
    EXPECT_FALSE(run.entryID().has_value());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// The whitespace-only text is sent unchanged, while the answer loses its leading spaces and
// trailing newline.
TEST_F(ParleyCommandsTest, SummarizeSendsTheFixedChatAndTrimsTheFirstAnswer) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("   A short summary.\n"));
    ZParleySummarizeText command;
    command.text = QStringLiteral("  ");
    const auto result = support::runCommand(command, 60.0);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("A short summary."));
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    ASSERT_FALSE(commandHistory().empty());
    EXPECT_EQ(commandHistory().back().name, QStringLiteral("Summarize text using AI"));

    const auto chat = sentChat();
    EXPECT_EQ(chat["model"], "gpt-3.5-turbo");
    EXPECT_EQ(chat["temperature"], 0.7);
    EXPECT_EQ(chat["stream"], false);
    // Exactly four keys: model, temperature, stream and messages.
    EXPECT_EQ(chat.size(), 4U);
    const auto& messages = chat["messages"];
    // The order is the fixed system message, then the command's prompt, then the user's text as a
    // message of its own.
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_EQ(messages[0], (nlohmann::json{{"role", "system"}, {"content", "You are a helpful assistant"}}));
    EXPECT_EQ(messages[1]["role"], "user");
    EXPECT_EQ(messages[1]["content"], ParleyPrompts::kSummarize.toStdString());
    EXPECT_EQ(messages[2], (nlohmann::json{{"role", "user"}, {"content", "  "}}));
    EXPECT_EQ(service.server().requests().at(0).header("Authorization"), "Bearer sk-user");
}

// The lengths pin each prompt, so an edited prompt fails here even though the constant and the
// sent text would still agree.
TEST_F(ParleyCommandsTest, EachCommandSendsItsOwnPrompt) {
    struct Case {
        std::shared_ptr<Command> command;
        QString prompt;
        qsizetype length;
    };
    const Case cases[] = {
        {std::make_shared<ZParleySummarizeText>(), ParleyPrompts::kSummarize, 217},
        {std::make_shared<ZParleyImproveWriting>(), ParleyPrompts::kImprove, 361},
        {std::make_shared<ZParleyFixSpellingGrammer>(), ParleyPrompts::kSpelling, 713},
        {std::make_shared<ZParleyExplainText>(), ParleyPrompts::kExplain, 402},
    };
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("ok"));
    for (const auto& c : cases) {
        EXPECT_EQ(c.prompt.size(), c.length) << c.command->name().toStdString();
        c.command->text = QStringLiteral("Some text.");
        EXPECT_TRUE(support::runCommand(*c.command, 60.0).success);
        // Each case checks the last request, the one its own run just sent.
        const auto body = nlohmann::json::parse(service.server().requests().back().body);
        EXPECT_EQ(body["messages"][1]["content"], c.prompt.toStdString());
    }
}

TEST_F(ParleyCommandsTest, TranslationNamesTheLanguageTwiceAndCountsPerLanguage) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("Xin chào"));
    ZParleyTranslateText command(QStringLiteral("Vietnamese"));
    command.text = QStringLiteral("Hello");
    // The language also appears in the command's name, which is what history and run counts see.
    EXPECT_EQ(command.name(), QStringLiteral("Translate text to Vietnamese using AI"));
    const auto result = support::runCommand(command, 60.0);
    EXPECT_EQ(result.text, QStringLiteral("Xin chào"));
    const std::string prompt = sentChat()["messages"][1]["content"];
    EXPECT_EQ(
        prompt,
        "I will give you text content, and you will rewrite it and translate the text into Vietnamese "
        "language. Maintain the original meaning of the text without changing the original structure and "
        "formatting. Do not make any modifications to the outlined format. Provide only the rephrased "
        "output. "
        "Apply the above-mentioned concepts to translate the given text into Vietnamese:");
    EXPECT_EQ(
        QStringLiteral("I will give you text content, and you will rewrite it and translate the text into ")
            .size(),
        82);
    // With an empty language only fixed text is left: the 82-character opening checked above plus
    // 267 characters after it.
    EXPECT_EQ(ParleyPrompts::translate(QString()).size(), 82 + 266 + 1);
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), 1);
    // A fresh command for another language has a count of its own, still zero.
    EXPECT_EQ(scrivloom::RunRecords::runCount(ZParleyTranslateText(QStringLiteral("Thai"))), 0);
}

TEST_F(ParleyCommandsTest, FreeformSendsOnlyTheText) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("answer"));
    ZParleyFreeform command;
    command.text = QStringLiteral("What is 2+2?");
    EXPECT_TRUE(support::runCommand(command, 60.0).success);
    // No system message and no prompt: one user message holding the text alone.
    EXPECT_EQ(sentChat()["messages"],
              (nlohmann::json::array({{{"role", "user"}, {"content", "What is 2+2?"}}})));
}

// One wrong key serves every case. The service's error message arrives trimmed, an answer with no
// choices gives no text, and an answer of the wrong shape gives the decoding error's message.
TEST_F(ParleyCommandsTest, FailuresArriveAsTheirMessageWithFalse) {
    ASSERT_TRUE(setParleyKey("sk-wrong"));
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"the service's error object", 401,
         R"({"error":{"message":" Incorrect API key provided. ","type":"invalid_request_error","code":"invalid_api_key"}})",
         QStringLiteral("Incorrect API key provided.")},
        {"an answer without choices", 200,
         R"({"id":"c","object":"chat.completion","created":1,"model":"m","choices":[]})", std::nullopt},
        {"an answer that is no chat", 200, R"({"unexpected":true})",
         QStringLiteral("The data couldn't be read because it is missing.")},
    };
    for (const auto& c : cases) {
        service.answer("/v1/chat/completions", c.status, c.body);
        ZParleyExplainText command;
        command.text = QStringLiteral("text");
        const support::PendingRun run(command);
        const auto result = run.wait(60.0);
        EXPECT_EQ(result.calls, 1) << c.name;
        EXPECT_FALSE(result.success) << c.name;
        EXPECT_EQ(result.text, c.text) << c.name;
    }
}

// No key is stored, so the wrapper, called directly, finds none when it looks. It must still call
// back, with false, and send nothing.
TEST_F(ParleyCommandsTest, AKeyThatVanishesBeforeTheWrapperReadsItStillEndsTheRun) {
    // The promise sits behind a shared_ptr so that any copy of the callback sets the same promise
    // the test waits on.
    const auto success = std::make_shared<std::promise<bool>>();
    auto answered = success->get_future();
    ParleyWrapper::shared().summarize(QStringLiteral("text"),
                                      [success](std::optional<QString>, bool ok) { success->set_value(ok); });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(answered.get());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// A key found in the settings moves into the keychain on its first read, and the setting is
// removed. Later keys go only to the keychain, and an empty key leaves none stored.
TEST_F(ParleyCommandsTest, AKeyLeftInTheSettingsMovesIntoTheKeychainOnce) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("sk-old", kParleyKeySetting);
    std::string key;
    EXPECT_EQ(readParleyKey(key), platform::KeychainStatus::Success);
    EXPECT_EQ(key, "sk-old");
    EXPECT_FALSE(defaults.objectForKey(kParleyKeySetting).has_value());
    std::string stored;
    EXPECT_EQ(platform::Keychain::standard()->copy(platform::FileManager::applicationIdentifier(),
                                                   kParleyKeySetting, stored),
              platform::KeychainStatus::Success);
    EXPECT_EQ(stored, "sk-old");

    ASSERT_TRUE(setParleyKey("sk-new"));
    EXPECT_EQ(readParleyKey(key), platform::KeychainStatus::Success);
    EXPECT_EQ(key, "sk-new");
    EXPECT_FALSE(defaults.objectForKey(kParleyKeySetting).has_value());
    // The whole settings file is searched, not only the old setting, so the new key must appear
    // nowhere in it.
    EXPECT_EQ(support::readFile(defaults.file()).find("sk-new"), std::string::npos);
    ASSERT_TRUE(setParleyKey(""));
    EXPECT_EQ(readParleyKey(key), platform::KeychainStatus::ItemNotFound);
}

// Accepted forms are an https URL ending in /v1 with or without a slash, an uppercase scheme, or
// the bare host. A path elsewhere, plain http or a user part is refused before anything is sent.
TEST_F(ParleyCommandsTest, TheHostSettingMayBeTheServicesURL) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    service.answer("/v1/chat/completions", 200, chatAnswer("Answer."));
    // "127.0.0.1:<port>" of the service on this machine.
    const std::string host = service.configuration().host;
    const QString noHost = QStringLiteral(
        "The AI service host is not a valid host name, such as api.example.com or api.example.com:8443.");
    struct Case {
        std::string setting;
        QString text;
    };
    const Case cases[] = {
        {"https://" + host + "/v1", QStringLiteral("Answer.")},
        {"https://" + host + "/v1/", QStringLiteral("Answer.")},
        {"HTTPS://" + host, QStringLiteral("Answer.")},
        {host, QStringLiteral("Answer.")},
        {"bad host", noHost},
        {"https://" + host + "/elsewhere/v1", noHost},
        {"http://" + host + "/v1", noHost},
        {"https://user@" + host + "/v1", noHost},
    };
    for (const auto& c : cases) {
        platform::UserDefaults::standard().setString(c.setting, kParleyHostSetting);
        const auto before = service.server().requestCount();
        ZParleyImproveWriting command;
        command.text = QStringLiteral("text");
        const auto result = support::runCommand(command, 60.0);
        // A case counts as sent when its expected text is the service's answer.
        const bool sent = c.text == QStringLiteral("Answer.");
        EXPECT_EQ(result.text, c.text) << c.setting;
        EXPECT_EQ(result.success, sent) << c.setting;
        // ASSERT stops the loop, so a wrongly sent request cannot throw off later cases' counts.
        ASSERT_EQ(service.server().requestCount() - before, sent ? 1U : 0U) << c.setting;
        if (sent) {
            EXPECT_EQ(service.server().requests().back().target, "/v1/chat/completions") << c.setting;
        }
    }
}

TEST_F(ParleyCommandsTest, TheHostSettingPointsTheCommandsElsewhere) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(kParleyHostSetting);
    // parleyHost returns the setting as stored, and an empty value counts as missing.
    EXPECT_EQ(parleyHost(), parley::Parley::kDefaultHost);
    defaults.setString("chat.example.org:8443", kParleyHostSetting);
    EXPECT_EQ(parleyHost(), "chat.example.org:8443");
    defaults.setString("", kParleyHostSetting);
    EXPECT_EQ(parleyHost(), parley::Parley::kDefaultHost);
    // Removed so the setting does not carry into later tests.
    defaults.removeObject(kParleyHostSetting);
}

}  // namespace
