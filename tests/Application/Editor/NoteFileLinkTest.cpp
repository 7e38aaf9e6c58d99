#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Application/Editor/DataHelper.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/support/ManualTime.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using editor_test::NoteMachine;

// Makes `machine`'s note file a symbolic link to `target`.
void linkNote(NoteMachine& machine, const fs::path& target) {
    fs::create_directories(machine.noteFile().parent_path());
    fs::create_symlink(target, machine.noteFile());
}

// Where a note file that is a link leads, in `share`, a folder elsewhere
// (another disk, a share), with what the row puts there first.
struct LinkRow {
    const char* shown;
    std::function<fs::path(const fs::path& share)> make;
    // What the note opens with.
    QString loaded;
    // Words of why the note is left unopened; empty when it is opened, and
    // saves write through the link.
    std::string refusal;
};

const LinkRow kLinkRows[] = {
    {"a link to a note",
     [](const fs::path& share) {
         support::writeFile(share / "notes.txt", "the note");
         return share / "notes.txt";
     },
     QStringLiteral("the note"), ""},
    // The folder is there, so the note can be made where the link says,
    // as a missing note file is made at the first start: the link stays.
    {"a link to a missing note in a folder that is there",
     [](const fs::path& share) { return share / "notes.txt"; }, QString(), ""},
    {"a link into a missing folder (a share not mounted)",
     [](const fs::path& share) { return share / "unmounted" / "notes.txt"; }, QString(),
     "whose folder is missing"},
    {"a link to itself", [](const fs::path&) { return fs::path("text.txt"); }, QString(), "loop"},
};

// A note file that is a symbolic link stays one: the note is opened and
// saved through it when its folder is there, and otherwise left unopened,
// with the reason, and nothing made in its place. A link replaced by an
// empty file at the start was gone when the share came back.
TEST(NoteFileLink, TheNoteIsOpenedAndSavedThroughTheLinkOrLeftUnopenedAndTheLinkStays) {
    for (const LinkRow& row : kLinkRows) {
        NoteMachine machine;
        const support::TempDir share;
        linkNote(machine, row.make(share.path()));
        const fs::path target = fs::read_symlink(machine.noteFile());
        const fs::path data = machine.noteFile().parent_path();

        EXPECT_EQ(machine.helper().loadText(), row.loaded) << row.shown;
        ASSERT_TRUE(fs::is_symlink(machine.noteFile())) << row.shown << ": the load replaced the link";
        EXPECT_EQ(fs::read_symlink(machine.noteFile()), target) << row.shown;
        ASSERT_TRUE(machine.save(QStringLiteral("typed")));
        ASSERT_TRUE(fs::is_symlink(machine.noteFile())) << row.shown << ": the save replaced the link";
        EXPECT_EQ(fs::read_symlink(machine.noteFile()), target) << row.shown;

        if (row.refusal.empty()) {
            EXPECT_EQ(machine.helper().noteRefusal(), std::nullopt) << row.shown;
            EXPECT_TRUE(machine.lastSave().written()) << row.shown << ": " << *machine.lastSave().failure;
            EXPECT_EQ(support::readFile(share / "notes.txt"), "typed") << row.shown;
            continue;
        }
        const std::optional<std::string> refusal = machine.helper().noteRefusal();
        ASSERT_TRUE(refusal.has_value()) << row.shown << ": nothing says why the note is empty";
        EXPECT_NE(refusal->find(machine.noteFile().string()), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find(row.refusal), std::string::npos) << *refusal;
        EXPECT_EQ(machine.lastSave().failure, refusal) << row.shown;
        EXPECT_TRUE(fs::is_empty(share.path())) << row.shown << ": something was made at the link's end";
        EXPECT_EQ(support::namesUnder(data), std::vector<fs::path>{"text.txt"}) << row.shown;
    }
}

// The share comes back while the program runs, with the note on it: what
// was typed in the empty note left unopened would replace it unseen, so it
// is not saved there, and the next start opens the note. A folder that comes
// back empty holds no note to lose, and takes the save as a missing note's
// place does.
TEST(NoteFileLink, AShareThatComesBackWithTheNoteKeepsItUntilTheNextStartOpensIt) {
    NoteMachine machine;
    const support::TempDir share;
    const fs::path note = share / "mounted" / "notes.txt";
    linkNote(machine, note);
    EXPECT_EQ(machine.helper().loadText(), QString());

    fs::create_directory(note.parent_path());
    support::writeFile(note, "the real note");
    ASSERT_TRUE(machine.save(QStringLiteral("typed in its stead")));
    ASSERT_FALSE(machine.lastSave().written());
    EXPECT_NE(machine.lastSave().failure->find("not written over unseen"), std::string::npos)
        << *machine.lastSave().failure;
    EXPECT_EQ(support::readFile(note), "the real note");
    EXPECT_TRUE(fs::is_symlink(machine.noteFile()));

    machine.relaunch();
    EXPECT_EQ(machine.helper().loadText(), QStringLiteral("the real note"));
    ASSERT_TRUE(machine.save(QStringLiteral("edited")));
    EXPECT_TRUE(machine.lastSave().written());
    EXPECT_EQ(support::readFile(note), "edited");
    EXPECT_TRUE(fs::is_symlink(machine.noteFile()));
}

TEST(NoteFileLink, AFolderThatComesBackEmptyTakesTheNoteThroughTheLink) {
    NoteMachine machine;
    const support::TempDir share;
    const fs::path note = share / "mounted" / "notes.txt";
    linkNote(machine, note);
    EXPECT_EQ(machine.helper().loadText(), QString());
    ASSERT_TRUE(machine.save(QStringLiteral("typed while away")));
    EXPECT_FALSE(machine.lastSave().written());

    fs::create_directory(note.parent_path());
    ASSERT_TRUE(machine.save(QStringLiteral("typed once it is back")));
    EXPECT_TRUE(machine.lastSave().written()) << *machine.lastSave().failure;
    EXPECT_EQ(support::readFile(note), "typed once it is back");
    EXPECT_TRUE(fs::is_symlink(machine.noteFile()));
}

// A note that cannot be opened is moved aside to keep its bytes; through a
// link that is the file it leads to, never the link, so the next save
// writes through the link again.
TEST(NoteFileLink, AnUnreadableNoteBehindALinkIsMovedAsideAndTheLinkStays) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not keep the superuser out";
    }
    NoteMachine machine;
    const support::TempDir share;
    support::writeFile(share / "notes.txt", "closed");
    fs::permissions(share / "notes.txt", fs::perms::none);
    linkNote(machine, share / "notes.txt");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine.save(QStringLiteral("typed")));
    ASSERT_TRUE(machine.save(QStringLiteral("typed")));
    testing::internal::GetCapturedStderr();

    ASSERT_TRUE(fs::is_symlink(machine.noteFile())) << "the link was moved aside";
    EXPECT_TRUE(machine.lastSave().written()) << *machine.lastSave().failure;
    EXPECT_EQ(support::readFile(share / "notes.txt"), "typed");
    const auto kept = editor_test::keptCopies(share / "notes.txt", ".unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::status(kept[0]).permissions(), fs::perms::none) << "moved, not copied";
}

// A text pulled from the sync folder is the other way the note file is
// written: it writes through a link too, and nothing through one that leads
// nowhere.
TEST(NoteFileLink, APulledTextIsWrittenThroughTheLinkOrNowhere) {
    for (const LinkRow& row : kLinkRows) {
        const support::ManualTime time;
        const support::TempDir sync;
        NoteMachine other(sync.path());
        ASSERT_TRUE(other.save(QStringLiteral("from the other machine")));
        ASSERT_TRUE(other.start());

        NoteMachine machine(sync.path());
        const support::TempDir share;
        linkNote(machine, row.make(share.path()));
        const fs::path target = fs::read_symlink(machine.noteFile());
        machine.helper().loadText();
        ASSERT_TRUE(machine.start());

        ASSERT_TRUE(fs::is_symlink(machine.noteFile())) << row.shown << ": the pull replaced the link";
        EXPECT_EQ(fs::read_symlink(machine.noteFile()), target) << row.shown;
        if (row.refusal.empty()) {
            EXPECT_EQ(machine.received(), std::vector<QString>{QStringLiteral("from the other machine")})
                << row.shown;
            EXPECT_EQ(support::readFile(share / "notes.txt"), "from the other machine") << row.shown;
        } else {
            EXPECT_TRUE(machine.received().empty()) << row.shown << ": a text no file holds was shown";
            EXPECT_TRUE(fs::is_empty(share.path())) << row.shown;
        }
        ASSERT_TRUE(editor_test::settle());
    }
}

// A custom note path that names something no note can be kept in: the note
// is left unopened with the reason at once, not found out at the first save,
// and nothing is made there or anywhere else.
TEST(NoteFileLink, ACustomPathWhereNoNoteCanBeKeptLeavesTheNoteUnopenedAndSaysWhy) {
    struct Row {
        const char* shown;
        // Makes the place in `elsewhere` and answers the custom path.
        std::function<fs::path(const fs::path& elsewhere)> make;
        std::string why;
    };
    const Row rows[] = {
        {"a folder",
         [](const fs::path& elsewhere) {
             fs::create_directory(elsewhere / "notes");
             support::writeFile(elsewhere / "notes" / "inside", "kept");
             return elsewhere / "notes";
         },
         "is a folder, not a file"},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, "is a device, not a file"},
        {"a path under a file",
         [](const fs::path& elsewhere) {
             support::writeFile(elsewhere / "file.txt", "kept");
             return elsewhere / "file.txt" / "notes.txt";
         },
         "which is a file, not a folder"},
        {"a missing folder", [](const fs::path& elsewhere) { return elsewhere / "missing" / "notes.txt"; },
         "a folder that is missing"},
    };
    for (const Row& row : rows) {
        NoteMachine machine;
        const support::TempDir elsewhere;
        const fs::path custom = row.make(elsewhere.path());
        machine.defaults().setString(custom.string(), "customFilePath");
        const std::vector<fs::path> before = support::namesUnder(elsewhere.path());

        testing::internal::CaptureStderr();
        EXPECT_EQ(machine.helper().loadText(), QString()) << row.shown;
        const std::optional<std::string> refusal = machine.helper().noteRefusal();
        ASSERT_TRUE(machine.save(QStringLiteral("typed")));
        testing::internal::GetCapturedStderr();

        ASSERT_TRUE(refusal.has_value()) << row.shown << ": nothing says why at the start";
        EXPECT_NE(refusal->find(custom.string()), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find(row.why), std::string::npos) << *refusal;
        EXPECT_FALSE(machine.lastSave().written()) << row.shown;
        EXPECT_EQ(support::namesUnder(elsewhere.path()), before)
            << row.shown << ": something was made or changed";
        EXPECT_FALSE(fs::exists(machine.noteFile())) << row.shown << ": the note went to its usual place";
        if (row.why == "is a folder, not a file") {
            EXPECT_EQ(support::readFile(custom / "inside"), "kept");
        }
    }
}

}  // namespace
