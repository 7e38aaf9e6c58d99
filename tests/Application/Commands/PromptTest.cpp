/*
 * Checks showPrompt against FakeShell. It returns false and calls nothing when there is no shell,
 * no editor, or an editor outside a window; otherwise it shows one sheet filled from the
 * PromptRequest. Answering ends the sheet before the OK or Cancel callback runs, null callbacks
 * are allowed, and the sheet does not outlive the shell. storedPromptAnswer is checked with a
 * missing value, text, an empty string and an integer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Application/Commands/Prompt.h"
#include "Application/Commands/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/FakeShell.h"

namespace {

using scrivloom::PromptRequest;
using scrivloom::showPrompt;

// What the callbacks saw, and whether the sheet was already ended when they ran.
struct Answers {
    std::vector<QString> oks;
    int cancels = 0;
    // Set inside a callback from whether the sheet is still showing at that moment.
    bool sheetEndedFirst = false;
};

TEST(Prompt, WithoutAShellNothingIsShownAndNothingIsCalled) {
    Answers answers;
    // With a null shell showPrompt returns false and neither callback runs.
    EXPECT_FALSE(showPrompt(
        nullptr, {QStringLiteral("Title"), {}, false, {}}, [&](QString text) { answers.oks.push_back(text); },
        [&] { ++answers.cancels; }));
    EXPECT_TRUE(answers.oks.empty());
    EXPECT_EQ(answers.cancels, 0);
}

TEST(Prompt, WithoutAnEditorWindowNothingIsShown) {
    struct Case {
        const char* name;
        bool hasEditor;
        bool hasWindow;
    };
    for (const Case& c : {Case{"no editor", false, true}, Case{"editor outside a window", true, false}}) {
        SCOPED_TRACE(c.name);
        support::FakeShell shell;
        shell.setHasEditor(c.hasEditor);
        // Each case lacks exactly one of the two, the editor or its window.
        shell.editor().setHasWindow(c.hasWindow);
        bool called = false;
        EXPECT_FALSE(showPrompt(
            &shell, {}, [&](QString) { called = true; }, [&] { called = true; }));
        EXPECT_TRUE(shell.sheets().empty());
        EXPECT_FALSE(called);
    }
}

TEST(Prompt, ShowsTheSheetFilledFromTheRequest) {
    support::FakeShell shell;
    // The request fields are, in order, the title, the default input, whether the input is hidden,
    // and the window title.
    ASSERT_TRUE(showPrompt(
        &shell,
        {QStringLiteral("Wrap at how many characters?"), QStringLiteral("80"), true,
         QStringLiteral("Word Wrap")},
        [](QString) {}, [] {}));

    ASSERT_EQ(shell.sheets().size(), 1u);
    const auto sheet = shell.lastSheet();
    EXPECT_EQ(sheet->title, QStringLiteral("Wrap at how many characters?"));
    EXPECT_EQ(sheet->windowTitle, QStringLiteral("Word Wrap"));
    EXPECT_EQ(sheet->defaultInput, QStringLiteral("80"));
    // The third request field becomes isSecure on the sheet.
    EXPECT_TRUE(sheet->isSecure);
    EXPECT_TRUE(shell.isShowing(sheet));
}

TEST(Prompt, OKEndsTheSheetThenPassesTheTypedText) {
    struct Case {
        const char* name;
        std::optional<QString> typed;
        QString expected;
    };
    // A null typed value reaches the OK callback as an empty QString, the same as an empty field.
    for (const Case& c :
         {Case{"text", QStringLiteral("hello"), QStringLiteral("hello")},
          Case{"empty field", QString(), QString()}, Case{"no text at all", std::nullopt, QString()}}) {
        SCOPED_TRACE(c.name);
        support::FakeShell shell;
        Answers answers;
        ASSERT_TRUE(showPrompt(
            &shell, {},
            [&](QString text) {
                // Checked inside the callback: the sheet must already be ended by the time the
                // text arrives.
                answers.sheetEndedFirst = !shell.isShowing(shell.lastSheet());
                answers.oks.push_back(text);
            },
            [&] { ++answers.cancels; }));

        shell.answerOK(c.typed);

        ASSERT_EQ(answers.oks.size(), 1u);
        EXPECT_EQ(answers.oks[0], c.expected);
        EXPECT_TRUE(answers.sheetEndedFirst);
        EXPECT_EQ(answers.cancels, 0);
        // One OK ends exactly one sheet.
        EXPECT_EQ(shell.endedSheets().size(), 1u);
    }
}

TEST(Prompt, CancelEndsTheSheetThenCallsCancel) {
    support::FakeShell shell;
    Answers answers;
    ASSERT_TRUE(showPrompt(
        &shell, {}, [&](QString text) { answers.oks.push_back(text); },
        [&] {
            answers.sheetEndedFirst = !shell.isShowing(shell.lastSheet());
            ++answers.cancels;
        }));

    shell.answerCancel();

    EXPECT_EQ(answers.cancels, 1);
    EXPECT_TRUE(answers.sheetEndedFirst);
    EXPECT_TRUE(answers.oks.empty());
    ASSERT_EQ(shell.endedSheets().size(), 1u);
    // The ended sheet is the one showPrompt just showed.
    EXPECT_EQ(shell.endedSheets()[0], shell.lastSheet());
}

TEST(Prompt, EmptyCallbacksStillEndTheSheet) {
    support::FakeShell shell;
    // Null callbacks are accepted, and answering still ends each sheet.
    ASSERT_TRUE(showPrompt(&shell, {}, nullptr, nullptr));
    shell.answerOK("typed");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));

    ASSERT_TRUE(showPrompt(&shell, {}, nullptr, nullptr));
    shell.answerCancel();
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
    EXPECT_EQ(shell.endedSheets().size(), 2u);
}

TEST(Prompt, TheSheetDoesNotOutliveTheShellThatShowedIt) {
    // A weak_ptr watches the sheet without keeping it alive, so its expiry after the shell's scope
    // shows that the sheet went with the shell.
    std::weak_ptr<scrivloom::InputWindowController> watch;
    {
        support::FakeShell shell;
        ASSERT_TRUE(showPrompt(
            &shell, {}, [](QString) {}, [] {}));
        watch = shell.lastSheet();
    }
    EXPECT_TRUE(watch.expired());
}

TEST(StoredPromptAnswer, ReadsTheStoredStringOrFallsBack) {
    auto& defaults = platform::UserDefaults::standard();
    const std::string key = "promptTestStoredAnswer";
    defaults.removeObject(key);
    // With nothing stored, the fallback 80 comes back.
    EXPECT_EQ(scrivloom::storedPromptAnswer(scrivloom::StringSetting(key), QStringLiteral("80")),
              QStringLiteral("80"));

    defaults.setValue(platform::PlistValue("Grüße, 42"), key);
    EXPECT_EQ(scrivloom::storedPromptAnswer(scrivloom::StringSetting(key), QStringLiteral("80")),
              QStringLiteral("Grüße, 42"));

    defaults.setValue(platform::PlistValue(""), key);
    // A stored empty string is an answer in its own right, not a reason to fall back.
    EXPECT_EQ(scrivloom::storedPromptAnswer(scrivloom::StringSetting(key), QStringLiteral("80")), QString());

    // A stored integer is read back as its decimal text.
    defaults.setValue(platform::PlistValue(std::int64_t{12}), key);
    EXPECT_EQ(scrivloom::storedPromptAnswer(scrivloom::StringSetting(key), QStringLiteral("80")),
              QStringLiteral("12"));
    // Removed so the key does not stay behind for other tests.
    defaults.removeObject(key);
}

}  // namespace
