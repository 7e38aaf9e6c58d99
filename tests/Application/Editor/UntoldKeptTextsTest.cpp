#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Application/Editor/UntoldKeptTexts.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using scrivloom::KeptNoteText;

KeptNoteText keptIn(const fs::path& copy) {
    return KeptNoteText{copy.parent_path() / "text.txt", copy, {}, KeptNoteText::Kind::UnsentChanges};
}

std::vector<fs::path> saidOf(platform::UserDefaults& settings) {
    std::vector<fs::path> said;
    for (const KeptNoteText& kept : scrivloom::untoldKeptTexts(settings)) {
        said.push_back(kept.keptIn);
    }
    return said;
}

// A copy kept on a share that is not mounted at one start is still there
// for the person once it is; only a copy gone from a folder that is there
// (moved, removed, or never written by a process that ended first) needs
// no telling any more.
TEST(UntoldKeptTexts, ACopyStaysListedWhileItsFolderIsMissingAndGoesOnceGoneFromAFolderThatIsThere) {
    const support::TempDir home;
    platform::UserDefaults settings(home.path() / "settings.plist");
    const fs::path share = home.path() / "share";
    const fs::path here = home.path() / "here";
    fs::create_directories(here);
    const fs::path onShare = share / "text.txt.unsent-1";
    const fs::path kept = here / "text.txt.unsent-2";
    const fs::path neverWritten = here / "text.txt.unsent-3";
    support::writeFile(kept, "kept here");
    for (const fs::path& copy : {onShare, kept, neverWritten}) {
        scrivloom::rememberUntold(settings, keptIn(copy));
    }
    // Listed twice (as the keep wrote it, and as it was said), it is one text.
    scrivloom::rememberUntold(settings, keptIn(kept));

    EXPECT_EQ(saidOf(settings), std::vector<fs::path>{kept}) << "the share is not mounted yet";

    fs::create_directories(share);
    support::writeFile(onShare, "kept on the share");
    EXPECT_EQ(saidOf(settings), (std::vector<fs::path>{onShare, kept}))
        << "the copy on the share was dropped while the share was away";

    scrivloom::forgetUntold(settings, keptIn(kept));
    fs::remove(onShare);
    EXPECT_TRUE(saidOf(settings).empty());
    support::writeFile(onShare, "a file of that name made later");
    EXPECT_TRUE(saidOf(settings).empty()) << "a copy gone from its folder stays off the list";
}

// The program makes its own folders afresh at every start, so a folder that
// was renamed away (or not mounted) while it ran is there, empty, when the
// list is read: that is no sign that the copy was moved or removed, and the
// copy is said once its folder is back.
TEST(UntoldKeptTexts, ACopyStaysListedWhenThisRunMadeItsMissingFolderAfresh) {
    const support::TempDir home;
    platform::UserDefaults settings(home.path() / "settings.plist");
    const fs::path notes = home.path() / "notes";
    const fs::path away = home.path() / "notes.away";
    const fs::path kept = notes / "text.txt.unsent-1";
    fs::create_directories(notes);
    support::writeFile(kept, "kept before the end");
    scrivloom::rememberUntold(settings, keptIn(kept));
    fs::rename(notes, away);

    ASSERT_EQ(platform::createPrivateDirectory(notes), std::nullopt);
    EXPECT_TRUE(saidOf(settings).empty()) << "the copy is not in the folder made afresh";

    fs::remove_all(notes);
    fs::rename(away, notes);
    EXPECT_EQ(saidOf(settings), std::vector<fs::path>{kept})
        << "the copy was dropped while its folder was away and made afresh";
}

}  // namespace
