/*
 * Checks the web actions of the action table on three fronts: each selector builds a command of
 * the expected class with its completion kind, palette name and Web menu group; the actions sit at
 * fixed, adjacent places in the table; and, run through the shell fixture's delegate, they leave
 * the note as it was. The run tests start an action with perform(), which only starts it, then run
 * the main loop until the runner has no run pending before checking the editor, the workspace's
 * list of opened URLs and the recorded alerts.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <typeinfo>

#include "Application/Integrations/BrowserCommands.h"
#include "Application/Integrations/CleanURLWindowController.h"
#include "Application/Integrations/HTMLExtractor.h"
#include "Application/Integrations/LinkCommands.h"
#include "Application/Integrations/MapsCommands.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandCatalogue.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/RecordingWorkspace.h"

namespace {

using scrivloom::actionForSelector;
using scrivloom::CompletionKind;

// The web actions: the classes they create (the browser word moves behind
// "Get"), how their outcomes reach the result routine, and their palette rows.
TEST(WebActions, CreateTheirCommandsWithTheirKindsAndPaletteNames) {
    // One expected action per row: its selector, the exact class its command must have, how its
    // outcome is reported, and the name its palette row shows.
    struct Row {
        const char* selector;
        const std::type_info* type;
        CompletionKind kind;
        const char16_t* paletteName;
    };
    const Row rows[] = {
        {"ExtractTextFromHTML:", &typeid(scrivloom::ZExtractTextFromHTML), CompletionKind::SuccessOnly,
         u"Extract Text from HTML"},
        {"CleanURL:", &typeid(scrivloom::ZCleanURL), CompletionKind::SuccessOnly, u"Clean URL"},
        {"OpenURLs:", &typeid(scrivloom::ZOpenAllURLs), CompletionKind::AlwaysQuiet,
         u"Open All URLs in Browser"},
        {"GetSafariCurrentPageSource:", &typeid(scrivloom::ZGetSafariCurrentPageSource),
         CompletionKind::AlwaysQuiet, u"Get Current Safari Web Page Source"},
        {"SafariGetCurrentURL:", &typeid(scrivloom::ZGetSafariCurrentURL), CompletionKind::AlwaysQuiet,
         u"Get Current Safari URL"},
        {"SafariGetAllURLs:", &typeid(scrivloom::ZGetSafariAllURLs), CompletionKind::AlwaysQuiet,
         u"Get All Safari URLs"},
        {"SafariGetCurrentMarkdownURL:", &typeid(scrivloom::ZGetSafariCurrentMarkdownURL),
         CompletionKind::AlwaysQuiet, u"Get Current Safari URL as Markdown"},
        {"SafariGetAllMarkdownURLs:", &typeid(scrivloom::ZGetSafariAllMarkdownURLs),
         CompletionKind::AlwaysQuiet, u"Get All Safari URLS as Markdown"},
        {"ChromeGetCurrentURL:", &typeid(scrivloom::ZGetChromeCurrentURL), CompletionKind::AlwaysQuiet,
         u"Get Current Google Chrome URL"},
        {"ChromeGetAllURLs:", &typeid(scrivloom::ZGetChromeAllURLs), CompletionKind::AlwaysQuiet,
         u"Get All Google Chrome URLs"},
        {"ChromeGetCurrentMarkdownURL:", &typeid(scrivloom::ZGetChromeCurrentMarkdownURL),
         CompletionKind::AlwaysQuiet, u"Get Current Google Chrome URL as Markdown"},
        {"ChromeGetAllMarkdownURLs:", &typeid(scrivloom::ZGetChromeAllMarkdownURLs),
         CompletionKind::AlwaysQuiet, u"Get All Google Chrome URLS as Markdown"},
        {"BraveGetCurrentURL:", &typeid(scrivloom::ZGetBraveCurrentURL), CompletionKind::AlwaysQuiet,
         u"Get Current Brave URL"},
        {"BraveGetAllURLs:", &typeid(scrivloom::ZGetBraveAllURLs), CompletionKind::AlwaysQuiet,
         u"Get All Brave URLs"},
        {"BraveGetCurrentMarkdownURL:", &typeid(scrivloom::ZGetBraveCurrentMarkdownURL),
         CompletionKind::AlwaysQuiet, u"Get Current Brave URL as Markdown"},
        {"BraveGetAllMarkdownURLs:", &typeid(scrivloom::ZGetBraveAllMarkdownURLs),
         CompletionKind::AlwaysQuiet, u"Get All Brave URLS as Markdown"},
        {"OpenAddressesInGoogleMaps:", &typeid(scrivloom::ZOpenAddressesInGoogleMaps),
         CompletionKind::AlwaysQuiet, u"Open Addresses in Google Maps"},
        {"OpenAddressesInAppleMaps:", &typeid(scrivloom::ZOpenAddressesInAppleMaps),
         CompletionKind::AlwaysQuiet, u"Open First Address in Apple Maps"},
    };
    // An ASSERT inside the loop ends the whole test at the first selector missing from the table,
    // since the lines after it would read through a null action.
    for (const Row& row : rows) {
        const scrivloom::Action* action = actionForSelector(row.selector);
        ASSERT_NE(action, nullptr) << row.selector;
        const auto command = action->makeCommand();
        // Compares type_info objects for equality, so only the exact class named in the row
        // passes, not a class derived from it.
        EXPECT_EQ(typeid(*command), *row.type) << row.selector;
        EXPECT_EQ(action->kind, row.kind) << row.selector;
        EXPECT_EQ(action->paletteName, QString::fromUtf16(row.paletteName)) << row.selector;
        EXPECT_EQ(action->menu, scrivloom::MenuGroup::Web) << row.selector;
    }
}

// Positions are checked relative to neighbours, so actions may be added elsewhere in the table
// without breaking this test.
TEST(WebActions, SitInCatalogueOrder) {
    const auto& table = scrivloom::actionTable();
    // The index is the distance from the table's first element to the action found, which holds
    // only while actionForSelector returns a pointer into that same table; e.g. if BR2NL: sits at
    // 40, ExtractTextFromHTML: must be at 41 and CleanURL: at 42.
    const auto indexOf = [&](const char* selector) {
        return std::distance(table.data(), actionForSelector(selector));
    };
    EXPECT_EQ(indexOf("ExtractTextFromHTML:"), indexOf("BR2NL:") + 1);
    EXPECT_EQ(indexOf("CleanURL:"), indexOf("ExtractTextFromHTML:") + 1);
    // Only an ordering, not adjacency: CleanURL: may be followed by other actions before
    // ConvertMarkdownToHTML:.
    EXPECT_LT(indexOf("CleanURL:"), indexOf("ConvertMarkdownToHTML:"));
    EXPECT_EQ(indexOf("OCRScreen:"), indexOf("DecryptAES:") + 1);
    EXPECT_EQ(indexOf("OpenURLs:"), indexOf("OCRScreen:") + 1);
    const char* const inOrder[] = {"OpenURLs:",
                                   "GetSafariCurrentPageSource:",
                                   "SafariGetCurrentURL:",
                                   "SafariGetAllURLs:",
                                   "SafariGetCurrentMarkdownURL:",
                                   "SafariGetAllMarkdownURLs:",
                                   "ChromeGetCurrentURL:",
                                   "ChromeGetAllURLs:",
                                   "ChromeGetCurrentMarkdownURL:",
                                   "ChromeGetAllMarkdownURLs:",
                                   "BraveGetCurrentURL:",
                                   "BraveGetAllURLs:",
                                   "BraveGetCurrentMarkdownURL:",
                                   "BraveGetAllMarkdownURLs:",
                                   "OpenAddressesInGoogleMaps:",
                                   "OpenAddressesInAppleMaps:",
                                   "AppendLinesWith:"};
    // Starting at 1, each entry must sit directly after the one before it, so the whole list forms
    // one unbroken run ending in AppendLinesWith:.
    for (std::size_t i = 1; i < std::size(inOrder); ++i) {
        EXPECT_EQ(indexOf(inOrder[i]), indexOf(inOrder[i - 1]) + 1) << inOrder[i];
    }
}

// The run tests need the fixture's recording workspace, which lists the URLs it was asked to open.
class WebActionsRunTest : public shelltest::RecordingWorkspaceFixture {};

// The two commands of one title count their runs in one counter, and both
// palette rows show it.
TEST_F(WebActionsRunTest, TheHTMLAndURLRowsShareOneRunCounter) {
    auto& defaults = platform::UserDefaults::standard();
    // The counter's key spells "From" with a capital F, matching neither palette name exactly;
    // both rows still read it, so 3 must show on each.
    defaults.setInteger(3, "command_run_Extract Text From HTML");
    // Starting at -1 tells a row that was never found apart from a count of zero.
    int html = -1;
    int clean = -1;
    for (const auto& item : scrivloom::allCommandItems()) {
        if (item.name == QStringLiteral("Extract Text from HTML")) {
            html = item.runCount;
        } else if (item.name == QStringLiteral("Clean URL\u2026")) {
            clean = item.runCount;
        }
    }
    EXPECT_EQ(html, 3);
    EXPECT_EQ(clean, 3);
    // Removed so the stored count does not carry over into later tests.
    defaults.removeObject("command_run_Extract Text From HTML");
}

TEST_F(WebActionsRunTest, OpeningLinksLeavesTheNoteAsItIsAndShowsNoMessage) {
    // One https link and one file link: only the https one may be opened, and the text must stay
    // untouched.
    editor.setText(QStringLiteral("read https://example.org/a and file:///etc/hosts"));
    ASSERT_TRUE(delegate->perform("OpenURLs:"));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }));

    EXPECT_EQ(workspace.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
    EXPECT_EQ(editor.string(), QStringLiteral("read https://example.org/a and file:///etc/hosts"));
    EXPECT_TRUE(platform.alerts->shown.empty());
}

TEST_F(WebActionsRunTest, AnUnavailableBrowserNeverEmptiesTheNote) {
    editor.setText(QStringLiteral("keep me"));
    // A browser getter whose browser is unavailable must end in an alert rather than replacing the
    // note with an empty result.
    ASSERT_TRUE(delegate->perform("SafariGetAllURLs:"));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }));

    EXPECT_EQ(editor.string(), QStringLiteral("keep me"));
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText,
              QStringLiteral("Safari is not available on this system."));
}

}  // namespace
