#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <memory>

#include "Application/Pipelines/TildeCommands.h"
#include "Application/Pipelines/TildePaths.h"
#include "Application/Shell/ActionTable.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/TempDir.h"

namespace {

// Points HOME at a fresh temporary folder for one test and puts the old value
// back afterwards; the expected texts below are written with "$HOME" for it.
class TildeTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        previousHome_ = qgetenv("HOME");
        home_ = QString::fromStdString(folder_.path().string());
        qputenv("HOME", home_.toUtf8());
    }
    void TearDown() override { qputenv("HOME", previousHome_); }

    // `text` with every "$HOME" replaced by the temporary home folder.
    QString withHome(const char* text) const { return QString::fromUtf8(text).replace("$HOME", home_); }

    // Runs `command` on `input` and checks that it completed once, at once,
    // with success and `expected` (both with "$HOME" filled in).
    void expectRun(scrivloom::Command& command, const char* input, const char* expected) const {
        command.text = withHome(input);
        const support::CommandResult result = support::runCommand(command);
        EXPECT_EQ(result.calls, 1) << input;
        EXPECT_TRUE(result.success) << input;
        EXPECT_EQ(result.text, withHome(expected)) << input;
    }

    support::TempDir folder_;
    QString home_;

private:
    QByteArray previousHome_;
};

struct TildeCase {
    const char* input;
    const char* expected;
};

TEST_F(TildeTest, ExpandWritesOutTheLinesThatHoldATilde) {
    const TildeCase cases[] = {
        {"~", "$HOME"},
        {"~/notes/a.txt", "$HOME/notes/a.txt"},
        {"~/", "$HOME/"},
        // Only a leading tilde stands for a home folder.
        {"a~b", "a~b"},
        {" ~/x", " ~/x"},
        // Lines without a tilde stay exactly as they were, spaces included.
        {"  /tmp/x  ", "  /tmp/x  "},
        {"~/a\n/b\n~/c", "$HOME/a\n/b\n$HOME/c"},
        // A final line feed stays a single final line feed.
        {"~/a\n", "$HOME/a\n"},
        // Each half of a CRLF pair is a line end of its own.
        {"~/a\r\n~/b", "$HOME/a\n\n$HOME/b"},
        {"~/a\u2028~/b", "$HOME/a\n$HOME/b"},
        {"", ""},
        // A user that does not exist leaves the line as it is.
        {"~no-such-user-here/x", "~no-such-user-here/x"},
    };
    for (const TildeCase& c : cases) {
        const auto command = scrivloom::actionNamed("ZExpandTilde")->makeCommand();
        EXPECT_EQ(command->name(), "Expand Tilde in File Paths");
        expectRun(*command, c.input, c.expected);
    }
}

TEST_F(TildeTest, ExpandFindsAnotherUsersHomeFolder) {
    const passwd* root = ::getpwuid(0);
    ASSERT_NE(root, nullptr);
    const QString rootName = QString::fromLocal8Bit(root->pw_name);
    const QString rootHome = QString::fromLocal8Bit(root->pw_dir);
    EXPECT_EQ(scrivloom::expandingTildeInPath(u'~' + rootName + "/x"),
              rootHome == "/" ? QStringLiteral("/x") : rootHome + "/x");
    EXPECT_EQ(scrivloom::expandingTildeInPath(u'~' + rootName), rootHome);
}

TEST_F(TildeTest, AbbreviateWritesPathsInsideHomeWithATilde) {
    const TildeCase cases[] = {
        {"$HOME", "~"},
        {"$HOME/notes/a.txt", "~/notes/a.txt"},
        {"$HOME/", "~/"},
        // A sibling folder whose name only starts like the home folder is outside it.
        {"$HOMEother/a", "$HOMEother/a"},
        {"/usr/bin", "/usr/bin"},
        {" $HOME/a", " $HOME/a"},
        {"relative/path", "relative/path"},
        {"$HOME/a\n/b\n$HOME/c\n", "~/a\n/b\n~/c\n"},
        {"$HOME/a\r\n$HOME/b", "~/a\n\n~/b"},
        {"", ""},
    };
    for (const TildeCase& c : cases) {
        const auto command = scrivloom::actionNamed("ZAbbreviateTilde")->makeCommand();
        EXPECT_EQ(command->name(), "Abbreviate File Paths with Tilde");
        expectRun(*command, c.input, c.expected);
    }
}

TEST_F(TildeTest, WithoutHomeTheAccountsFolderInThePasswordDatabaseIsHome) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    home_ = QString::fromLocal8Bit(account->pw_dir);
    if (home_ == "/") {
        GTEST_SKIP() << "this account's folder is \"/\", the folder a missing HOME used to give";
    }
    struct Case {
        bool expand;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {true, "~/a", "$HOME/a"},
        {true, "~", "$HOME"},
        {false, "$HOME/b", "~/b"},
        {false, "$HOME", "~"},
    };
    for (const bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
        if (unset) {
            qunsetenv("HOME");
        } else {
            qputenv("HOME", "");
        }
        for (const Case& c : cases) {
            const auto command =
                scrivloom::actionNamed(c.expand ? "ZExpandTilde" : "ZAbbreviateTilde")->makeCommand();
            expectRun(*command, c.input, c.expected);
        }
    }
}

TEST_F(TildeTest, AHomeWithATrailingSlashIsTheSameFolder) {
    qputenv("HOME", (home_ + "/").toUtf8());
    EXPECT_EQ(scrivloom::abbreviatingWithTildeInPath(home_ + "/a"), "~/a");
    EXPECT_EQ(scrivloom::expandingTildeInPath("~/a"), home_ + "/a");
}

TEST_F(TildeTest, AHomeOfRootAbbreviatesNothing) {
    qputenv("HOME", "/");
    EXPECT_EQ(scrivloom::abbreviatingWithTildeInPath("/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(scrivloom::expandingTildeInPath("~/etc"), "/etc");
    EXPECT_EQ(scrivloom::expandingTildeInPath("~"), "/");
}

}  // namespace
