#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>

#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/PaletteRows.h"
#include "Application/Shell/ScriptMenuItem.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kScriptTimeLimitKey = "scriptTimeLimit";

using scrivloom::ScriptManager;
using scrivloom::ScriptMenuItem;

// The delegate's script actions over the application's real scripts folder
// (under the test program's private home), emptied around each test.
class ScriptActionsTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        folder = platform::FileManager::scriptsDirectory();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ShellFixture::TearDown();
    }

    void writeScript(const std::string& fileName, const std::string& source) const {
        support::writeFile(std::filesystem::path(folder) / fileName, source);
    }

    void waitForRun() const {
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate->runner().isRunPending(); }, 30.0));
        platform::Dispatch::drainMain();
    }

    // Narrows the open palette to `name` and picks its first row, as a
    // person typing the name and pressing Return does.
    void pickFromPalette(const QString& name) const {
        scrivloom::CommandPickerWindowController& palette =
            delegate->palette().commandPickerWindowController();
        ASSERT_TRUE(palette.isVisible());
        palette.searchField()->setText(name);
        palette.didSearchWithSearchField();
        palette.chooseSelectedItem();
    }

    static std::vector<QString> titles(const QMenu& menu) {
        std::vector<QString> result;
        for (const QAction* item : menu.actions()) {
            result.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        return result;
    }

    static std::vector<QString> scriptNames() {
        std::vector<QString> names;
        for (const auto& script : ScriptManager::shared().scripts()) {
            names.push_back(script.name());
        }
        return names;
    }

    std::string folder;
};

TEST_F(ScriptActionsTest, TheScriptsMenuIsRebuiltFromTheFolderEachTimeItOpens) {
    QMenu menu(scrivloom::ScriptActions::kScriptsMenuTitle);
    delegate->scripts().rebuildScriptsMenu(menu);
    const std::vector<QString> fixed = {QStringLiteral("Run Script\u2026"),
                                        QStringLiteral("Repeat Last Script"),
                                        QStringLiteral("-"),
                                        QStringLiteral("Open Scripts Folder"),
                                        QStringLiteral("Reveal Secret Custom Links File"),
                                        QStringLiteral("-")};
    EXPECT_EQ(titles(menu), fixed);
    EXPECT_EQ(menu.actions()[0]->objectName(), QStringLiteral("quickRunScript:"));
    EXPECT_EQ(menu.actions()[1]->objectName(), QStringLiteral("repeatLastScript:"));
    EXPECT_FALSE(menu.actions()[0]->shortcut().isEmpty());

    writeScript("tidy.js", "");
    writeScript("tidy.txt.js", "");
    writeScript("Tidy.JS", "");
    delegate->scripts().rebuildScriptsMenu(menu);
    std::vector<QString> expected = fixed;
    for (const QString& name : scriptNames()) {
        expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), fixed.size() + 2);
    EXPECT_EQ(titles(menu), expected);
    const auto scripts = ScriptManager::shared().scripts();
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const auto* item = qobject_cast<const ScriptMenuItem*>(menu.actions()[int(fixed.size() + i)]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->jsScript, scripts[i]);
    }

    std::filesystem::remove(std::filesystem::path(folder) / "tidy.js");
    delegate->scripts().rebuildScriptsMenu(menu);
    expected = fixed;
    expected.push_back(QStringLiteral("tidy.txt"));
    EXPECT_EQ(titles(menu), expected);
}

// People look a script up by its title: the menu lists them alphabetically
// as the person's language sorts, whatever order the folder keeps.
TEST_F(ScriptActionsTest, TheScriptsMenuListsTheScriptsByTitleWhateverTheFolderOrder) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    for (const char* name : {"zeta.js", "beta.js", "Gamma.js", "\xC3\xA9t\xC3\xA9.js", "alpha.js", "Delta.js",
                             "Omega.js", "epsilon.js"}) {
        writeScript(name, "");
    }
    QMenu menu(scrivloom::ScriptActions::kScriptsMenuTitle);
    delegate->scripts().rebuildScriptsMenu(menu);
    QLocale::setDefault(previous);

    const std::vector<QString> all = titles(menu);
    ASSERT_GE(all.size(), 6u);
    const std::vector<QString> shown(all.begin() + 6, all.end());
    EXPECT_EQ(shown,
              (std::vector<QString>{"alpha", "beta", "Delta", "epsilon",
                                    QString::fromUtf8("\xC3\xA9t\xC3\xA9"), "Gamma", "Omega", "zeta"}));
}

TEST_F(ScriptActionsTest, AnyOtherMenuIsLeftAsItIs) {
    writeScript("tidy.js", "");
    QMenu menu(QStringLiteral("Lines"));
    menu.addAction(QStringLiteral("Sort"));
    delegate->scripts().rebuildScriptsMenu(menu);
    EXPECT_EQ(titles(menu), std::vector<QString>{QStringLiteral("Sort")});
    QMenu almost(QStringLiteral("scripts"));
    delegate->scripts().rebuildScriptsMenu(almost);
    EXPECT_TRUE(almost.actions().isEmpty());
}

TEST_F(ScriptActionsTest, AScriptMenuItemRunsItsScriptOnTheNoteAndIsRemembered) {
    writeScript("shout.js", "function perLine(l) { return l.toUpperCase() + '\\n'; }");
    editor.setText(QStringLiteral("one\ntwo"));
    QMenu menu(scrivloom::ScriptActions::kScriptsMenuTitle);
    delegate->scripts().rebuildScriptsMenu(menu);
    EXPECT_FALSE(delegate->validateMenuItem("repeatLastScript:").enabled);

    const int before = platform::UserDefaults::standard().integerForKey("command_run_Run Script: shout");
    menu.actions().back()->trigger();
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("ONE\nTWO\n"));
    ASSERT_TRUE(delegate->scripts().lastScript());
    EXPECT_EQ(delegate->scripts().lastScript()->name(), QStringLiteral("shout"));
    ASSERT_TRUE(delegate->runner().lastCommand());
    EXPECT_EQ(delegate->runner().lastCommand()->name(), QStringLiteral("Run Script: shout"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("command_run_Run Script: shout"), before + 1);
    EXPECT_TRUE(platform.alerts->shown.empty());

    const scrivloom::MenuItemState repeat = delegate->validateMenuItem("repeatLastScript:");
    EXPECT_TRUE(repeat.enabled);
    EXPECT_EQ(repeat.title, QStringLiteral("Repeat shout"));
    // Rebuilt, the menu shows the same.
    delegate->scripts().rebuildScriptsMenu(menu);
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Repeat shout"));
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
}

// A script's menu item shows its name as it is, whatever the file is
// called, and runs its script: an "&" is no keyboard letter, in the item nor
// in "Repeat", a file named only ".js" is shown by that name, and one whose
// name is not UTF-8 shows as the system reads it and still runs.
TEST_F(ScriptActionsTest, AScriptMenuItemShowsItsNameAsItIsAndRunsWhateverTheFileIsCalled) {
    const struct {
        const char* fileName;
        QString shown;
    } rows[] = {
        {"Tom & Jerry.js", QStringLiteral("Tom & Jerry")},
        {".js", QStringLiteral(".js")},
        {"caf\xE9.js", QStringLiteral("caf\uFFFD")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fileName);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        writeScript(row.fileName, "function pre(t) { return 'ran ' + t; }");
        editor.setText(QStringLiteral("the note"));
        QMenu menu(scrivloom::ScriptActions::kScriptsMenuTitle);
        delegate->scripts().rebuildScriptsMenu(menu);
        QAction* item = menu.actions().back();
        // What the menu shows, read as the toolkit reads the item's text.
        EXPECT_EQ(item->iconText(), row.shown);
        EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();

        item->trigger();
        waitForRun();
        EXPECT_EQ(editor.string(), QStringLiteral("ran the note"));
        EXPECT_TRUE(platform.alerts->shown.empty())
            << platform.alerts->shown.front().alert.informativeText.toStdString();
        platform.alerts->shown.clear();

        delegate->scripts().rebuildScriptsMenu(menu);
        const QAction* repeat = menu.actions()[1];
        EXPECT_EQ(repeat->iconText(), QStringLiteral("Repeat ") + row.shown);
        EXPECT_TRUE(QKeySequence::mnemonic(repeat->text()).isEmpty()) << repeat->text().toStdString();
    }
}

// The example script of the README, taken from the README itself so that
// the two cannot drift apart: its file name, its source and the note before
// and after, run as a person would, from the Scripts menu.
TEST_F(ScriptActionsTest, TheReadmesExampleScriptRunsAsWrittenFromTheScriptsFolder) {
    const QString readme = QString::fromStdString(support::readFile(SCRIVLOOM_README));
    const qsizetype start = readme.indexOf(QStringLiteral("\n## Your own scripts\n"));
    ASSERT_GE(start, 0);
    const QString section = readme.mid(start, readme.indexOf(QStringLiteral("\n## "), start + 1) - start);
    EXPECT_TRUE(section.contains(QStringLiteral("`~/.local/share/org.scrivloom.Scrivloom/scripts/`")));

    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("`([^`/]+)\\.js`")).match(section);
    ASSERT_TRUE(named.hasMatch());
    std::vector<QString> blocks;
    static const QRegularExpression fenced(QStringLiteral("```\\w*\\n(.*?)\\n```"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (const auto& block : fenced.globalMatch(section)) {
        blocks.push_back(block.captured(1));
    }
    ASSERT_EQ(blocks.size(), 3u) << "the script, the note before and the note after";

    // The folder as the README names it, with the test's own home.
    const std::filesystem::path home = std::filesystem::path(std::getenv("HOME"));
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(std::filesystem::path(folder),
              (data != nullptr && *data == '/' ? std::filesystem::path(data) : home / ".local/share") /
                  "org.scrivloom.Scrivloom" / "scripts");

    writeScript(named.captured(1).toStdString() + ".js", blocks[0].toStdString());
    editor.setText(blocks[1]);
    QMenu menu(scrivloom::ScriptActions::kScriptsMenuTitle);
    delegate->scripts().rebuildScriptsMenu(menu);
    ASSERT_EQ(menu.actions().back()->text(), named.captured(1));
    menu.actions().back()->trigger();
    waitForRun();
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_EQ(editor.string(), blocks[2]);
}

TEST_F(ScriptActionsTest, RepeatRunsTheLastScriptOnFreshInputAndDoesNothingBeforeOne) {
    editor.setText(QStringLiteral("abc"));
    ASSERT_TRUE(delegate->perform("repeatLastScript:"));
    EXPECT_FALSE(delegate->runner().isRunPending());
    EXPECT_EQ(delegate->runner().lastCommand(), nullptr);

    writeScript("wrap.js", "function pre(t) { return '(' + t + ')'; }");
    delegate->scripts().runScript(ScriptManager::shared().scripts().front());
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("(abc)"));
    editor.setText(QStringLiteral("xyz"));
    ASSERT_TRUE(delegate->perform("repeatLastScript:"));
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("(xyz)"));
}

TEST_F(ScriptActionsTest, APalettePickRunsTheFirstScriptOfThatNameAndNothingOtherwise) {
    writeScript("tidy.js", "function pre(t) { return t.trim(); }");
    writeScript("tidy.txt.js", "function pre(t) { return 'wrong script'; }");
    editor.setText(QStringLiteral("  spaced  "));
    ASSERT_TRUE(delegate->perform("runScriptTuple:"));
    EXPECT_EQ(delegate->runner().lastCommand(), nullptr);

    // Listed when the palette opened, gone by the time it is picked.
    writeScript("gone.js", "function pre(t) { return 'gone'; }");
    ASSERT_TRUE(delegate->perform("quickRunScript:"));
    std::filesystem::remove(std::filesystem::path(folder) / "gone.js");
    pickFromPalette(QStringLiteral("gone"));
    ASSERT_TRUE(delegate->perform("runScriptTuple:"));
    EXPECT_EQ(delegate->runner().lastCommand(), nullptr);

    ASSERT_TRUE(delegate->perform("quickRunScript:"));
    pickFromPalette(QStringLiteral("tidy"));
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("spaced"));
    EXPECT_EQ(delegate->scripts().lastScript()->name(), QStringLiteral("tidy"));
}

// A failing script leaves the note as it was and says why; the general
// "something went wrong" never replaces its own message.
TEST_F(ScriptActionsTest, AFailingScriptShowsItsMessageAndLeavesTheNote) {
    writeScript("broken.js", "function pre(t) { return t.nope(); }");
    editor.setText(QStringLiteral("keep me"));
    delegate->scripts().runScript(ScriptManager::shared().scripts().front());
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("keep me"));
    EXPECT_TRUE(editor.isEditable());
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_TRUE(platform.alerts->shown.front().alert.informativeText.startsWith(
        QStringLiteral("The script \u201Cbroken\u201D failed: TypeError")))
        << platform.alerts->shown.front().alert.informativeText.toStdString();
}

// An endless loop is stopped at the time limit: the run ends, the editor
// can be edited again, the note is as it was and the user is told why.
TEST_F(ScriptActionsTest, AnEndlessScriptEndsAtTheLimitAndLeavesTheNote) {
    platform::UserDefaults::standard().setDouble(0.3, kScriptTimeLimitKey);
    writeScript("spin.js", "function pre(t) { while (true) {} }");
    editor.setText(QStringLiteral("keep me"));
    delegate->scripts().runScript(ScriptManager::shared().scripts().front());
    EXPECT_TRUE(delegate->runner().isRunPending());
    EXPECT_FALSE(editor.isEditable());
    waitForRun();
    platform::UserDefaults::standard().removeObject(kScriptTimeLimitKey);
    EXPECT_EQ(editor.string(), QStringLiteral("keep me"));
    EXPECT_TRUE(editor.isEditable());
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown.front().alert.informativeText,
              QStringLiteral("The script \u201Cspin\u201D ran for longer than 0.3 seconds and was stopped."));
}

// A script's run, once it has ended, holds nothing: when a later command
// takes its place as the one to repeat, the command is let go of, and with
// it the note it was given, whether the script finished or was stopped.
TEST_F(ScriptActionsTest, AnEndedScriptRunIsLetGoOfOnceAnotherCommandRuns) {
    const struct {
        const char* name;
        const char* source;
        bool stopped;
    } rows[] = {
        {"finished", "function pre(t) { return '(' + t + ')'; }", false},
        {"stopped", "function pre(t) { while (true) {} }", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeScript("run.js", row.source);
        editor.setText(QStringLiteral("abc"));
        delegate->scripts().runScript(ScriptManager::shared().scripts().front());
        const std::weak_ptr<scrivloom::Command> ran = delegate->runner().lastCommand();
        ASSERT_FALSE(ran.expired());
        if (row.stopped) {
            ASSERT_TRUE(delegate->runner().cancelRun());
        }
        waitForRun();
        EXPECT_EQ(editor.string(), row.stopped ? QStringLiteral("abc") : QStringLiteral("(abc)"));

        ASSERT_TRUE(delegate->perform("ReverseLines:"));
        waitForRun();

        EXPECT_NE(delegate->runner().lastCommand(), ran.lock());
        EXPECT_TRUE(ran.expired()) << "the ended run is still held, with the note it was given";
    }
}

// A script may take the process down with it before its memory limit stops
// it: unsaved changes are written before it starts, and a saved note is not
// written again.
TEST_F(ScriptActionsTest, UnsavedChangesAreSavedBeforeAScriptStarts) {
    writeScript("shout.js", "function pre(t) { return t.toUpperCase(); }");
    editor.setText(QStringLiteral("typed just now"));
    editor.dirty = true;
    delegate->scripts().runScript(ScriptManager::shared().scripts().front());
    EXPECT_EQ(editor.saves, std::vector<QString>{QStringLiteral("typed just now")});
    waitForRun();
    EXPECT_EQ(editor.string(), QStringLiteral("TYPED JUST NOW"));

    editor.saves.clear();
    editor.dirty = false;
    delegate->scripts().runScript(ScriptManager::shared().scripts().front());
    waitForRun();
    EXPECT_TRUE(editor.saves.empty());
}

TEST_F(ScriptActionsTest, ScriptRowsOfThePaletteCarryTheirRunCounts) {
    writeScript("tidy.js", "");
    writeScript("shout.js", "");
    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger(1'000'000, "command_run_Run Script: shout");
    defaults.removeObject("command_run_Run Script: tidy");

    const auto rows = scrivloom::scriptCommandItems(ScriptManager::shared().scripts());
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.selector, "runScriptTuple:");
        EXPECT_EQ(row.uuid, QStringLiteral("script") + row.name);
        EXPECT_EQ(row.image, QStringLiteral("JSFile"));
        EXPECT_EQ(row.runCount, row.name == QStringLiteral("shout") ? 1'000'000 : 0)
            << row.name.toStdString();
    }

    // The palette lists them from the scripts folder, the much-run one first.
    scrivloom::CommandPickerWindowController palette;
    palette.loadItems();
    ASSERT_TRUE(palette.sortedItems && !palette.sortedItems->empty());
    EXPECT_EQ(palette.sortedItems->front().name, QStringLiteral("shout"));
    EXPECT_EQ(std::count_if(palette.sortedItems->begin(), palette.sortedItems->end(),
                            [](const scrivloom::CommandItem& item) {
                                return item.uuid == QStringLiteral("scripttidy");
                            }),
              1);
    palette.onlyShowScripts = true;
    palette.loadItems();
    EXPECT_EQ(palette.sortedItems->size(), 2u);
    defaults.removeObject("command_run_Run Script: shout");
}

}  // namespace
