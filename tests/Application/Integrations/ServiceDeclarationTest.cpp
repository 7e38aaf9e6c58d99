/*
 * Checks how service declarations are read. One part cuts the run name from a menu title. Another
 * parses one desktop-entry file into a ServiceDeclaration or a named problem. The last gathers
 * whole folders of such files into the HaHaServices list. A single reading yields a declaration,
 * or a problem, or neither when the file is well formed but is not a plain-text filter. The folder
 * tests build a user and a system folder under a temporary root, read them with readDeclarations,
 * then check gathering on the main queue and lookup by run name.
 */
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <vector>

#include "Application/Integrations/HaHaServices.h"
#include "Application/Integrations/ServiceDeclaration.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::HaHaServices;
using scrivloom::readServiceDeclaration;

// A cut happens only when the title ends in a parenthesised part, and it starts at the first white
// space followed directly by "(". "A (b) c (d)" ends in "(d)", and the first such space is after
// "A", so "A" is left. "A (b) c" does not end in a parenthesis and is kept whole. "NoSpace(x)" and
// "(x)" have no such space and are kept whole too.
TEST(ServiceName, TheLastParenthesisedPartIsCutFromTheFirstWhiteSpaceBeforeAnOpeningParenthesis) {
    const struct {
        const char* title;
        const char* name;
    } rows[] = {
        {"Make Sticky (Stickies)", "Make Sticky"},
        {"Name (x)", "Name"},
        {"A (b) c (d)", "A"},
        {"Two  spaces\t(tab)", "Two  spaces"},
        {"A (b) c", "A (b) c"},
        {"No parenthesis", "No parenthesis"},
        {"Ends with (open", "Ends with (open"},
        {"NoSpace(x)", "NoSpace(x)"},
        {"(x)", "(x)"},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(scrivloom::serviceNameOfTitle(QString::fromUtf8(row.title)), QString::fromUtf8(row.name))
            << row.title;
    }
}

TEST(ServiceDeclaration, AFullDeclarationGivesEveryField) {
    // Only the [Desktop Entry] group is read, so the later group's MenuTitle is ignored, and the
    // comment, Type and localized Name lines do not disturb the fields checked.
    const auto reading = readServiceDeclaration(
        "# a comment\n"
        "[Desktop Entry]\n"
        "Type=Service\n"
        "Name[de]=Zeilen umkehren\n"
        "Icon=edit-undo\n"
        "X-Scrivloom-MenuTitle=Reverse Lines (tac)\n"
        "X-Scrivloom-Program=/usr/bin/tac\n"
        "X-Scrivloom-Arguments=-s;a\\;b;two\\swords;back\\\\slash;\n"
        "X-Scrivloom-AcceptsPlainText=true\n"
        "X-Scrivloom-TimeLimit=2.5\n"
        "\n"
        "[Other Group]\n"
        "X-Scrivloom-MenuTitle=ignored\n");
    EXPECT_TRUE(reading.problem.isEmpty()) << reading.problem.toStdString();
    ASSERT_TRUE(reading.declaration);
    EXPECT_EQ(reading.declaration->title, QStringLiteral("Reverse Lines (tac)"));
    EXPECT_EQ(reading.declaration->image, QStringLiteral("edit-undo"));
    EXPECT_EQ(reading.declaration->program, QStringLiteral("/usr/bin/tac"));
    // Arguments split on unescaped semicolons, with no item after the trailing one. "\;" keeps a
    // semicolon, "\s" gives a space and "\\" a backslash, which gives four items.
    EXPECT_EQ(reading.declaration->arguments, (QStringList{"-s", "a;b", "two words", "back\\slash"}));
    // TimeLimit is given in seconds: 2.5 becomes 2500 ms.
    EXPECT_EQ(reading.declaration->timeLimit, std::chrono::milliseconds(2500));
}

TEST(ServiceDeclaration, WellFormedFilesThatAreNotPlainTextFiltersAreLeftOutQuietly) {
    // Each file lacks one requirement or names the one reserved title: AcceptsPlainText false or
    // absent, no MenuTitle, no Program, or the exact title "Send to Scrivloom". Unlike the
    // malformed files below, these give no problem text.
    const char* const files[] = {
        "[Desktop Entry]\nX-Scrivloom-MenuTitle=Images\nX-Scrivloom-Program=convert\n"
        "X-Scrivloom-AcceptsPlainText=false\n",
        "[Desktop Entry]\nX-Scrivloom-MenuTitle=No Key\nX-Scrivloom-Program=cat\n",
        "[Desktop Entry]\nX-Scrivloom-Program=cat\nX-Scrivloom-AcceptsPlainText=true\n",
        "[Desktop Entry]\nX-Scrivloom-MenuTitle=No Program\nX-Scrivloom-AcceptsPlainText=true\n",
        "[Desktop Entry]\nX-Scrivloom-MenuTitle=Send to Scrivloom\nX-Scrivloom-Program=cat\n"
        "X-Scrivloom-AcceptsPlainText=true\n",
    };
    for (const char* file : files) {
        const auto reading = readServiceDeclaration(file);
        EXPECT_FALSE(reading.declaration) << file;
        EXPECT_TRUE(reading.problem.isEmpty()) << file << reading.problem.toStdString();
    }
    const auto lowerCase = readServiceDeclaration(
        "[Desktop Entry]\nX-Scrivloom-MenuTitle=Send to scrivloom\nX-Scrivloom-Program=cat\n"
        "X-Scrivloom-AcceptsPlainText=true\n");
    // The reserved title is matched case-sensitively, so a different capitalisation is read as an
    // ordinary filter.
    EXPECT_TRUE(lowerCase.declaration) << "only the exact spelling is ours";
}

TEST(ServiceDeclaration, MalformedFilesNameTheirProblem) {
    // Each row holds a fragment of the expected problem text. Zero is refused as a time limit just
    // as a word is, and a backslash at the end of a value counts as an unknown escape.
    const struct {
        const char* contents;
        const char* problem;
    } rows[] = {
        {"X-Scrivloom-Program=cat\n", "comes before the group"},
        {"just some text\n", "not a key=value line"},
        {"[Desktop Entry\nX=1\n", "not a group header"},
        {"[Other]\nX=1\n", "no [Desktop Entry] group"},
        {"[Desktop Entry]\nA=1\nA=2\n", "the key A appears twice"},
        {"[Desktop Entry]\nA=1\n[Desktop Entry]\nB=1\n", "appears twice"},
        {"[Desktop Entry]\nX-Scrivloom-AcceptsPlainText=yes\n", "neither true nor false"},
        {"[Desktop Entry]\nX-Scrivloom-Arguments=a\\x\n", "unknown escape"},
        {"[Desktop Entry]\nX-Scrivloom-Arguments=trailing\\\n", "unknown escape"},
        {"[Desktop Entry]\nX-Scrivloom-TimeLimit=0\n", "not a number of seconds"},
        {"[Desktop Entry]\nX-Scrivloom-TimeLimit=soon\n", "not a number of seconds"},
        {"[Desktop Entry]\nX-Scrivloom-MenuTitle=\xff\xfe\n", "not UTF-8"},
    };
    for (const auto& row : rows) {
        const auto reading = readServiceDeclaration(row.contents);
        // A reading that names a problem carries no declaration.
        EXPECT_FALSE(reading.declaration) << row.contents;
        EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(row.problem)))
            << row.contents << " -> " << reading.problem.toStdString();
    }
}

void declare(const std::filesystem::path& folder, const std::string& file, const std::string& title,
             const std::string& program, bool acceptsPlainText = true) {
    // Creates the folder first, since the fixture's folders exist only once a file is declared in
    // them.
    std::filesystem::create_directories(folder);
    support::writeFile(folder / file,
                       "[Desktop Entry]\nType=Service\nX-Scrivloom-MenuTitle=" + title +
                           "\nX-Scrivloom-Program=" + program +
                           "\nX-Scrivloom-AcceptsPlainText=" + (acceptsPlainText ? "true" : "false") + "\n");
}

// Reduces services to their titles so the order can be checked in one comparison.
std::vector<QString> titles(const std::vector<HaHaServices::Service>& services) {
    std::vector<QString> result;
    for (const auto& service : services) {
        result.push_back(service.title);
    }
    return result;
}

// A user folder and a system folder of declarations, as the XDG data folders give them.
class DeclarationFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The user folder holds two filters, one that is not a text filter, an unreadable file,
        // and a file without the .desktop suffix. The system folder repeats a-upper.desktop, which
        // the user's file of that name hides, and declares a second Shout under another file name.
        declare(user, "b-reverse.desktop", "Reverse Each Line (rev)", "rev");
        declare(user, "a-upper.desktop", "Shout", "/usr/bin/tr");
        declare(user, "images.desktop", "Resize Image", "convert", false);
        support::writeFile(user / "broken.desktop", "this is not a declaration\n");
        support::writeFile(user / "notes.txt",
                           "[Desktop Entry]\nX-Scrivloom-MenuTitle=Not a .desktop file\n");
        declare(system, "a-upper.desktop", "Hidden By The User's Own", "/usr/bin/tr");
        declare(system, "c-sort.desktop", "Sort (coreutils)", "sort");
        declare(system, "d-again.desktop", "Shout", "/bin/cat");
    }

    QStringList folders() const {
        // The third folder does not exist, which shows that a missing folder is passed over
        // without a message.
        return {QString::fromStdString(user.string()), QString::fromStdString(system.string()),
                QString::fromStdString((root / "missing").string())};
    }

    support::TempDir root;
    std::filesystem::path user = root / "user/scrivloom/services";
    std::filesystem::path system = root / "system/scrivloom/services";
};

TEST_F(DeclarationFolders, EveryPlainTextFilterIsListedInFolderAndNameOrderAndEachBadFileIsToldOnce) {
    std::vector<QString> told;
    const auto services = HaHaServices::readDeclarations(
        folders(), [&told](const QString& message) { told.push_back(message); });

    // Order is user folder before system folder, and file name within each: a-upper's Shout,
    // b-reverse, c-sort, then d-again's Shout. The system a-upper is hidden by the user file of
    // the same name, while the repeated title from d-again is kept.
    EXPECT_EQ(titles(services),
              (std::vector<QString>{"Shout", "Reverse Each Line (rev)", "Sort (coreutils)", "Shout"}));
    // images.desktop is left out quietly and notes.txt is not read, so only broken.desktop is
    // reported.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Scrivloom: skipped the service file ")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("broken.desktop"))) << told[0].toStdString();
}

TEST_F(DeclarationFolders, GatheringHandsTheWholeListToTheMainQueueAndRunsOnlyOnce) {
    // The list is delivered through the main queue: before the loop runs it is still empty, and
    // afterwards it holds the four filters. A second call, even after a new file is declared,
    // neither finishes nor changes the list.
    HaHaServices services;
    bool finished = false;
    services.startGathering(folders(), [&finished] { finished = true; });
    EXPECT_TRUE(services.services().empty()) << "nothing is handed over before the main queue runs";
    ASSERT_TRUE(platform::MainLoop::runUntil([&finished] { return finished; }));
    EXPECT_EQ(services.services().size(), 4u);

    declare(user, "e-late.desktop", "Late", "cat");
    bool again = false;
    services.startGathering(folders(), [&again] { again = true; });
    // Draining the main queue gives any second delivery its chance to run before the checks.
    platform::Dispatch::drainMain();
    EXPECT_FALSE(again);
    EXPECT_EQ(services.services().size(), 4u);
}

TEST_F(DeclarationFolders, AFilterIsFoundByItsRunNameFirstDeclarationFirst) {
    HaHaServices services;
    // An empty callback is passed since the broken file's message is not checked here.
    services.setServices(HaHaServices::readDeclarations(folders(), {}));
    ASSERT_NE(services.serviceNamed(QStringLiteral("Reverse Each Line")), nullptr);
    EXPECT_EQ(services.serviceNamed(QStringLiteral("Reverse Each Line"))->program, QStringLiteral("rev"));
    // Two filters share the run name Shout; the user folder's /usr/bin/tr is read first and wins
    // over /bin/cat.
    EXPECT_EQ(services.serviceNamed(QStringLiteral("Shout"))->program, QStringLiteral("/usr/bin/tr"));
    EXPECT_EQ(services.serviceNamed(QStringLiteral("Reverse Each Line (rev)")), nullptr)
        << "a title is looked up by its run name only";
    EXPECT_EQ(services.serviceNamed(QStringLiteral("Missing")), nullptr);
}

}  // namespace
