#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Application/Editor/UntoldKeptTexts.h"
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

}  // namespace
