/*
 * Drives the shell delegate through ShellFixture by selector: perform runs a menu action, and
 * validateMenuItem reports whether an item is enabled and whether it is ticked. The tests check
 * that the default-action items write and reflect the defaultAction setting, and that editor
 * toggles reflect their stored booleans. They also check that newText is one undoable edit, and
 * that the help, scripts-folder and link-rules items open addresses through the Workspace
 * installed with setShared. The test workspaces record what they are asked to open, and each test
 * installs its own and removes it with setShared(nullptr) before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "Application/Editor/CustomLinks.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Paths.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/RecordingWorkspace.h"
#include "tests/support/SchemeHandler.h"

namespace {

using shelltest::ShellFixture;

class MenuValidationTest : public ShellFixture {};

TEST_F(MenuValidationTest, TheDefaultActionCheckMarkFollowsTheSetting) {
    const char* const items[] = {
        "setDefaultReplace:", "setDefaultCopy:", "setDefaultAppend:", "setDefaultPrepend:"};
    // The item at index i stores i, so only the item just chosen should be ticked; for example,
    // setDefaultAppend: stores 2 and is the one checked item.
    const int values[] = {0, 1, 2, 3};
    for (int chosen = 0; chosen < 4; ++chosen) {
        ASSERT_TRUE(delegate->perform(items[chosen]));
        EXPECT_EQ(platform::UserDefaults::standard().integerForKey("defaultAction"), values[chosen]);
        for (int item = 0; item < 4; ++item) {
            EXPECT_EQ(delegate->validateMenuItem(items[item]).checked, item == chosen) << items[item];
        }
    }
    // A stored value none of the items sets applies nothing, and so none is ticked.
    for (const int other : {7, -1, 4}) {
        // 7, -1 and 4 all lie outside 0 to 3, so no item matches the stored value and all four
        // must report unticked.
        platform::UserDefaults::standard().setInteger(other, "defaultAction");
        for (const char* item : items) {
            EXPECT_EQ(delegate->validateMenuItem(item).checked, false) << item << " with " << other;
        }
    }
}

TEST_F(MenuValidationTest, EditorOptionsShowTheirSettings) {
    auto& defaults = platform::UserDefaults::standard();
    // The wrap setting is stored negated: doesNotWrapLines set to true means the Wrap Lines item
    // is expected unticked.
    defaults.setBool(true, "doesNotWrapLines");
    defaults.setBool(true, "showsLineNumbers");
    defaults.setBool(false, "showsInvisibleCharacters");

    EXPECT_EQ(delegate->validateMenuItem("toggleWrapLines:").checked, false);
    EXPECT_EQ(delegate->validateMenuItem("toggleLineNumbers:").checked, true);
    EXPECT_EQ(delegate->validateMenuItem("toggleInvisibleCharacters:").checked, false);
    const support::SchemeHandler previewer("x-marked");
    support::RecordingWorkspace workspace;
    platform::Workspace::setShared(&workspace);
    EXPECT_TRUE(delegate->perform("StreamToMarked:"));
    platform::Workspace::setShared(nullptr);
    // Once StreamToMarked: has been performed, its item reports ticked.
    EXPECT_EQ(delegate->validateMenuItem("StreamToMarked:").checked, true);
    EXPECT_TRUE(delegate->validateMenuItem("SortAscending:").enabled);
    // Sort Ascending is not a toggle, so validation enables it and leaves checked empty (nullopt)
    // rather than false.
    EXPECT_EQ(delegate->validateMenuItem("SortAscending:").checked, std::nullopt);

    // Removes the three booleans so later tests start from the defaults again.
    for (const char* key : {"doesNotWrapLines", "showsLineNumbers", "showsInvisibleCharacters"}) {
        defaults.removeObject(key);
    }
}

TEST_F(MenuValidationTest, NewTextEmptiesTheNoteAsOneUndoableEdit) {
    editor.setText(QStringLiteral("something"));
    ASSERT_TRUE(delegate->perform("newText:"));
    EXPECT_EQ(editor.string(), QString());
    // One undo must bring back the whole text, which shows the clear was a single edit.
    editor.view().undo();
    EXPECT_EQ(editor.string(), QStringLiteral("something"));
}

class OpenedAddresses : public platform::Workspace {
public:
    // Records each address and reports success, so the delegate treats the open as done.
    bool openURL(const QUrl& url) override {
        opened.push_back(url.toString());
        return true;
    }
    std::vector<QString> opened;
};

TEST_F(MenuValidationTest, HelpItemsOpenTheirPages) {
    OpenedAddresses workspace;
    platform::Workspace::setShared(&workspace);
    EXPECT_TRUE(delegate->perform("helpMenuSelected:"));
    EXPECT_TRUE(delegate->perform("acknowledgementsSelected:"));
    platform::Workspace::setShared(nullptr);

    // The order is checked as well: help first, then acknowledgements, as they were performed.
    EXPECT_EQ(workspace.opened,
              (std::vector<QString>{QStringLiteral("https://scrivloom.org/help"),
                                    QStringLiteral("https://scrivloom.org/acknowledgements")}));
}

TEST_F(MenuValidationTest, TheScriptsFolderAndTheLinkRulesFileAreMadeWhenMissingAndShown) {
    const QString scripts = QString::fromStdString(platform::FileManager::scriptsDirectory());
    // The folder and the rules file are deleted first, so the two actions must create them.
    QDir(scripts).removeRecursively();
    QFile::remove(QString::fromStdString(scrivloom::CustomLinks::fileURL()));
    OpenedAddresses workspace;
    platform::Workspace::setShared(&workspace);

    EXPECT_TRUE(delegate->perform("openScriptsFolder:"));
    EXPECT_TRUE(delegate->perform("revealCustomLinksFile:"));
    platform::Workspace::setShared(nullptr);

    EXPECT_TRUE(QFileInfo(scripts).isDir());
    const QFileInfo rules(QString::fromStdString(scrivloom::CustomLinks::fileURL()));
    EXPECT_TRUE(rules.isFile());
    // The scripts item opens the folder itself, while the link-rules item opens the folder that
    // holds the rules file.
    EXPECT_EQ(workspace.opened, (std::vector<QString>{QUrl::fromLocalFile(scripts).toString(),
                                                      QUrl::fromLocalFile(rules.absolutePath()).toString()}));
}

// A desktop without a file manager: nothing can be started for a folder.
class NoFileManager : public platform::Workspace {
public:
    bool openURL(const QUrl& url) override {
        asked.push_back(url);
        // Failing every open leads the delegate into its alert that offers the path instead.
        return false;
    }
    std::vector<QUrl> asked;
};

// Where no file manager answers, the folder's path is shown to be copied
// instead of nothing happening at all.
TEST_F(MenuValidationTest, WithoutAFileManagerTheScriptsFolderIsShownAsAPathToCopy) {
    const QString scripts = QString::fromStdString(platform::FileManager::scriptsDirectory());
    NoFileManager workspace;
    platform::Workspace::setShared(&workspace);
    // answer is the index of the button the alert returns; 1 picks Copy Path.
    platform.alerts->answer = 1;
    EXPECT_TRUE(delegate->perform("openScriptsFolder:"));
    platform::Workspace::setShared(nullptr);

    // One perform must ask the workspace once and show exactly one alert.
    ASSERT_EQ(workspace.asked.size(), 1u);
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    const platform::Alert& alert = platform.alerts->shown[0].alert;
    EXPECT_EQ(alert.messageText, QStringLiteral("No file manager could open the folder."));
    // The informative text must end with a line break followed by the folder's path.
    EXPECT_TRUE(alert.informativeText.endsWith(u'\n' + scripts)) << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Copy Path")}));
    // Escape maps to button 0, the OK button.
    EXPECT_EQ(alert.escapeButton, 0);
    EXPECT_EQ(platform.alerts->shown[0].window, editor.hostWindow());
    EXPECT_EQ(platform.pasteboard->string(), scripts) << "Copy Path puts the path on the clipboard";

    // "OK" leaves the clipboard alone.
    platform.pasteboard->clearContents();
    // Answer 0 picks OK, so the clipboard cleared just before must stay empty.
    platform.alerts->answer = 0;
    // The workspace is installed again because the first run removed it.
    platform::Workspace::setShared(&workspace);
    EXPECT_TRUE(delegate->perform("openScriptsFolder:"));
    platform::Workspace::setShared(nullptr);
    EXPECT_EQ(platform.alerts->shown.size(), 2u);
    EXPECT_FALSE(platform.pasteboard->string());
}

TEST_F(MenuValidationTest, UnknownSelectorsAreRefused) {
    // perform returns false when the selector has no action.
    EXPECT_FALSE(delegate->perform("noSuchThing:"));
}

}  // namespace
