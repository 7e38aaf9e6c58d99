/*
 * Checks that an atomic replacement aimed at a symbolic link writes through it: the bytes land in
 * the file at the end of the link, after any chain of relative hops, and the link keeps its own
 * target text. Each row builds its links in a fresh temporary folder, replaces the link's path
 * with "new" asking for mode 0600, then compares the folder's listing with a snapshot taken
 * before. An existing target keeps its own mode and a missing one gets the mode asked for. A link
 * into a missing folder, or a loop, fails with a message naming the link and leaves the folder as
 * it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits, so the result compares with octal modes such as 0640; if stat
// fails, the zeroed struct gives 0.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// A note or a settings file kept elsewhere through a symbolic link: the link
// is the person's, and outlives every replacement. Written over, a link to an
// unmounted share would be gone, with the file on the share, when it came
// back.
TEST(AtomicFile, AReplacementThroughALinkWritesWhereItLeadsOrFailsAndTheLinkStays) {
    struct Row {
        const char* shown;
        // Makes `link` in `folder`, and what it leads to.
        std::function<void(const fs::path& folder, const fs::path& link)> make;
        // Where the bytes land, in `folder`; empty when the replacement fails.
        fs::path written;
        // The file's mode after it, when written.
        unsigned mode = 0600;
        // Words the failure holds, when it fails.
        std::string failure;
    };
    const Row rows[] = {
        {"a link to a file",
         [](const fs::path& folder, const fs::path& link) {
             fs::create_directory(folder / "share");
             support::writeFile(folder / "share" / "notes.txt", "old");
             // The target's mode differs from the 0600 asked for, so this row shows that an
             // existing file keeps its mode.
             fs::permissions(folder / "share" / "notes.txt", fs::perms(0640));
             fs::create_symlink(folder / "share" / "notes.txt", link);
         },
         "share/notes.txt", 0640, ""},
        {"a link to a missing file in a folder that is there",
         [](const fs::path& folder, const fs::path& link) {
             fs::create_directory(folder / "share");
             fs::create_symlink(folder / "share" / "notes.txt", link);
         },
         "share/notes.txt", 0600, ""},
        {"a chain of relative links",
         [](const fs::path& folder, const fs::path& link) {
             fs::create_directory(folder / "share");
             fs::create_symlink("hop", link);
             // Relative targets resolve against the folder that holds the link: text.txt leads to
             // hop, and hop leads to share/notes.txt.
             fs::create_symlink("share/notes.txt", folder / "hop");
         },
         "share/notes.txt", 0600, ""},
        {"a link into a missing folder",
         [](const fs::path& folder, const fs::path& link) {
             fs::create_symlink(folder / "unmounted" / "notes.txt", link);
         },
         "", 0, "whose folder is missing"},
        {"a link to itself",
         [](const fs::path&, const fs::path& link) { fs::create_symlink(link.filename(), link); }, "", 0,
         "loop"},
        {"two links that lead to each other",
         [](const fs::path& folder, const fs::path& link) {
             fs::create_symlink("other", link);
             fs::create_symlink(link.filename(), folder / "other");
         },
         "", 0, "loop"},
    };
    for (const Row& row : rows) {
        const support::TempDir folder;
        const fs::path link = folder / "text.txt";
        row.make(folder.path(), link);
        // Read before the call, so the check afterwards shows the link still leads where it did.
        const fs::path target = fs::read_symlink(link);
        const std::vector<fs::path> before = support::namesUnder(folder.path());

        std::string error;
        const bool written = platform::replaceFileAtomically(
            link, "new", fs::perms::owner_read | fs::perms::owner_write, &error);

        ASSERT_TRUE(fs::is_symlink(link)) << row.shown << ": the link was replaced";
        EXPECT_EQ(fs::read_symlink(link), target) << row.shown;
        if (row.written.empty()) {
            EXPECT_FALSE(written) << row.shown;
            EXPECT_NE(error.find(row.failure), std::string::npos) << row.shown << ": " << error;
            // The message must name the link's path as well as the cause.
            EXPECT_NE(error.find(link.string()), std::string::npos) << row.shown << ": " << error;
            EXPECT_EQ(support::namesUnder(folder.path()), before)
                << row.shown << ": something was made or left";
            continue;
        }
        ASSERT_TRUE(written) << row.shown << ": " << error;
        EXPECT_EQ(support::readFile(folder / row.written.string()), "new") << row.shown;
        EXPECT_EQ(modeOf(folder / row.written.string()), row.mode) << row.shown;
        std::vector<fs::path> expected = before;
        // In the first row the target was already listed, so the listing must stay the same. In
        // the second row the target is new and joins the sorted list. Any other extra name is a
        // leftover temporary file.
        if (std::find(before.begin(), before.end(), row.written) == before.end()) {
            expected.push_back(row.written);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(support::namesUnder(folder.path()), expected) << row.shown << ": a temporary file was left";
    }
}

}  // namespace
