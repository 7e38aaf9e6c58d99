/*
 * Runs the AI actions end to end against a local chat service. Each fixture test sets a key and
 * scripts the service's answer, then puts text in the editor. It runs an action through the
 * delegate's runner and spins the main loop until no run is pending. It then checks the editor's
 * text and editability, the alerts shown, the command history and the requests the service
 * received. The last test needs no fixture and checks the AI entries in the action table.
 */
#include <gtest/gtest.h>

#include "Application/AI/ParleyCommands.h"
#include "Application/AI/ParleyKey.h"
#include "Application/AI/ParleyWrapper.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Shell/ActionTable.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/AITestEnvironment.h"

namespace {

using namespace scrivloom;
using parley::testing::chatAnswer;

// An AI action run through the application's runner and result routine
// against a chat service on 127.0.0.1.
class AICommandsRunTest : public shelltest::ShellFixture {
protected:
    // Looks the action up by selector, runs its command with the action's own completion kind,
    // then pumps the main loop until the runner has no pending run, with a 60-second bound so a
    // hung run fails instead of blocking.
    void runAction(const std::string& selector) {
        const Action* action = actionForSelector(selector);
        ASSERT_NE(action, nullptr) << selector;
        delegate->runner().runCommand(action->makeCommand(), action->kind);
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }, 60.0));
    }

    support::AITestEnvironment environment;
    // A reference into `environment`, which is declared first and so is constructed before this
    // binds.
    parley::testing::LocalChatService& service = environment.service;
};

TEST_F(AICommandsRunTest, SummarizeReplacesTheSelectionWithTheTrimmedAnswer) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    // The answer is padded with a newline and spaces, so the expected "Brief." shows the result is
    // trimmed before it replaces the selection.
    service.answer("/v1/chat/completions", 200, chatAnswer("\n  Brief.  \n"));
    editor.setText(QStringLiteral("Keep this. A long and winding sentence. Keep that."));
    // The selection starts at offset 11, after "Keep this. ", and spans 28 characters, exactly "A
    // long and winding sentence.", which the request body check below expects as the user message.
    editor.select(11, 28);
    runAction("RunParleySummarizeText:");
    EXPECT_EQ(editor.string(), QStringLiteral("Keep this. Brief. Keep that."));
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_TRUE(editor.isEditable());
    const std::string body = service.server().requests().at(0).body;
    EXPECT_NE(body.find(R"({"role":"user","content":"A long and winding sentence."})"), std::string::npos)
        << body;
    // Exactly one history entry carries the command's name, and it is marked successful.
    int entries = 0;
    for (const auto& entry : commandHistory()) {
        if (entry.name == QStringLiteral("Summarize text using AI")) {
            ++entries;
            EXPECT_TRUE(entry.success);
        }
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(AICommandsRunTest, AServiceErrorShowsItsMessageAndLeavesTheNote) {
    ASSERT_TRUE(setParleyKey("sk-wrong"));
    service.answer("/v1/chat/completions", 401,
                   R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error"}})");
    // The escaped non-ASCII bytes and the trailing newline make the unchanged-text check
    // byte-exact.
    const QString note = QStringLiteral("Unchanged note \xe2\x9c\x93\n");
    editor.setText(note);
    runAction("RunParleyTranslateToVietnamese:");
    EXPECT_EQ(editor.string(), note);
    ASSERT_EQ(platform.alerts->shown.size(), 1U);
    EXPECT_EQ(platform.alerts->shown[0].alert.informativeText, QStringLiteral("Incorrect API key provided."));
    EXPECT_TRUE(editor.isEditable());
}

TEST_F(AICommandsRunTest, WithoutAKeyOnlyTheMessageShows) {
    const QString note = QStringLiteral("Some note");
    editor.setText(note);
    // No key is set, so the run must stop before any request: the alert carries the missing-key
    // message, the history stays empty and the service counts zero requests.
    runAction("RunParleyExplainText:");
    EXPECT_EQ(editor.string(), note);
    ASSERT_EQ(platform.alerts->shown.size(), 1U);
    EXPECT_EQ(platform.alerts->shown[0].alert.informativeText, missingKeyMessage());
    EXPECT_TRUE(commandHistory().empty());
    EXPECT_EQ(service.server().requestCount(), 0U);
}

// An answer that trickles in would keep the run, and the read-only editor,
// waiting until its deadline: the person may end it at once instead.
TEST_F(AICommandsRunTest, CancellingARunUnderWayEndsItQuietlyAndLeavesTheNote) {
    ASSERT_TRUE(setParleyKey("sk-user"));
    const auto trickling = service.trickle("/v1/chat/completions");
    const QString note = QStringLiteral("Some note");
    editor.setText(note);
    // With nothing under way, cancelling reports false.
    EXPECT_FALSE(delegate->runner().cancelRun());
    const Action* action = actionForSelector("RunParleySummarizeText:");
    ASSERT_NE(action, nullptr);
    // Started by hand rather than through runAction, because waiting for the run to end would last
    // until the trickling answer's deadline; the loop waits instead until the service is
    // answering.
    delegate->runner().runCommand(action->makeCommand(), action->kind);
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return trickling->answering.load(); }, 60.0));
    EXPECT_TRUE(delegate->runner().isRunPending());
    EXPECT_FALSE(editor.isEditable());

    // Cancelling ends the run at once: it is no longer pending, the editor is editable again, the
    // note is untouched and no alert shows. A second cancel reports false.
    EXPECT_TRUE(delegate->runner().cancelRun());
    EXPECT_FALSE(delegate->runner().isRunPending());
    EXPECT_TRUE(editor.isEditable());
    EXPECT_EQ(editor.string(), note);
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_FALSE(delegate->runner().cancelRun());
    // After the client drops the connection, draining the main queue runs any late completion,
    // which must still leave the note and alerts as they were.
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return trickling->clientLeft.load(); }, 60.0));
    platform::Dispatch::drainMain();
    EXPECT_EQ(editor.string(), note);
    EXPECT_TRUE(platform.alerts->shown.empty());
}

TEST(AIActions, TheCatalogueHasTheFivePromptsAndTwentyFiveTranslations) {
    struct Case {
        const char* selector;
        const char16_t* paletteName;
        const char16_t* uuid;
        const char16_t* title;
    };
    const Case cases[] = {
        {"RunParleySummarizeText:", u"Summarize text using AI", u"poodle.farce", u"Summarize text using AI"},
        {"RunParleyImproveWriting:", u"Improve your writing using AI", u"poodle.chuck",
         u"Improve your writing using AI"},
        {"RunParleyFixSpellingGrammer:", u"Fix spelling and grammer using AI", u"poodle.charlie",
         u"Fix spelling and grammer using AI"},
        {"RunParleyExplainText:", u"Explain text using AI", u"poodle.horse", u"Explain text using AI"},
        {"RunParleyFreeform:", u"Send text to AI", u"poodle.freeform", u"Send text directly to AI"},
        {"RunParleyTranslateToArabic:", u"Translate text to Arabic using AI", u"poodle.Arabic",
         u"Translate text to Arabic using AI"},
        {"RunParleyTranslateToMandarinChinese:", u"Translate text to Mandarin Chinese using AI",
         u"poodle.MandarinChinese", u"Translate text to Mandarin Chinese using AI"},
        {"RunParleyTranslateToPortuguese:", u"", u"", u"Translate text to Portuguese using AI"},
    };
    // For each row, the palette name, uuid and command title must match. Freeform's title differs
    // from its palette name, and the Portuguese row expects an empty palette name and uuid. Every
    // row must be quiet and in the AI menu group.
    for (const auto& c : cases) {
        const Action* action = actionForSelector(c.selector);
        ASSERT_NE(action, nullptr) << c.selector;
        EXPECT_EQ(action->paletteName, QString::fromUtf16(c.paletteName)) << c.selector;
        EXPECT_EQ(action->uuid, QString::fromUtf16(c.uuid)) << c.selector;
        EXPECT_EQ(action->makeCommand()->name(), QString::fromUtf16(c.title)) << c.selector;
        EXPECT_EQ(action->kind, CompletionKind::AlwaysQuiet) << c.selector;
        EXPECT_EQ(action->menu, MenuGroup::AI) << c.selector;
    }
    // Counts translation actions by selector prefix: 26 in all and 25 with a catalogue row, so
    // exactly one translation has none.
    int translations = 0;
    int withRows = 0;
    for (const Action& action : actionTable()) {
        if (action.selector.starts_with("RunParleyTranslateTo")) {
            ++translations;
            withRows += action.hasCatalogueRow() ? 1 : 0;
        }
    }
    EXPECT_EQ(translations, 26);
    EXPECT_EQ(withRows, 25);
}

}  // namespace
