#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Application/Editor/UnreadableNotes.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using scrivloom::KeptNoteText;

// A save under way writes the typing to the note file while a pull comes:
// the pull keeps the note file, and the editor the same typing it still
// shows; or two keeps of the same typing meet from two threads. Either way
// the typing is in one copy, and the person is told of it once.
TEST(KeptCopies, TheSameTypingKeptTwiceIsKeptOnceAndToldOnce) {
    using Keep = std::function<bool(const fs::path& note, std::optional<KeptNoteText>* kept)>;
    const Keep pulledOverTheNote = [](const fs::path& note, std::optional<KeptNoteText>* kept) {
        return scrivloom::keepUnsentNote(note, kept);
    };
    const Keep pulledOverTheEditor = [](const fs::path& note, std::optional<KeptNoteText>* kept) {
        return scrivloom::keepUnsavedText(note, QStringLiteral("typed"), kept);
    };
    const struct {
        const char* name;
        Keep first;
        Keep second;
        bool together;
    } rows[] = {
        {"the pull's copy of the saved note, then the editor's typing", pulledOverTheNote,
         pulledOverTheEditor, false},
        {"the editor's typing from two threads at once", pulledOverTheEditor, pulledOverTheEditor, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const support::TempDir folder;
        const fs::path note = folder.path() / "text.txt";
        support::writeFile(note, "typed");
        std::optional<KeptNoteText> first;
        std::optional<KeptNoteText> second;
        testing::internal::CaptureStderr();
        if (row.together) {
            std::thread other([&] { EXPECT_TRUE(row.first(note, &first)); });
            EXPECT_TRUE(row.second(note, &second));
            other.join();
        } else {
            EXPECT_TRUE(row.first(note, &first));
            EXPECT_TRUE(row.second(note, &second));
        }
        testing::internal::GetCapturedStderr();

        const auto copies = editor_test::keptCopies(note, ".unsent-");
        ASSERT_EQ(copies.size(), 1u) << "the typing is kept in more than one file";
        EXPECT_EQ(support::readFile(copies[0]), "typed");
        EXPECT_EQ(int(first.has_value()) + int(second.has_value()), 1) << "the person is told more than once";
    }
}

// Each kind of copy is listed for the next start before it is there, so
// that a process ended right after the keep leaves it listed; and it takes
// a name no file has, never one that another program took meanwhile.
TEST(KeptCopies, ACopyIsListedBeforeItIsThereAndNeverTakesTheNameOfAFileMadeMeanwhile) {
    using Keep = std::function<bool(const fs::path& note, const scrivloom::KeptTextListing& listing,
                                    std::optional<KeptNoteText>* kept)>;
    const struct {
        const char* name;
        Keep keep;
        std::string bytes;
    } rows[] = {
        {"typing a pull replaced",
         [](const fs::path& note, const scrivloom::KeptTextListing& listing,
            std::optional<KeptNoteText>* kept) {
             return scrivloom::keepUnsavedText(note, QStringLiteral("typed"), kept, listing);
         },
         "typed"},
        {"a note file that is not text",
         [](const fs::path& note, const scrivloom::KeptTextListing& listing,
            std::optional<KeptNoteText>* kept) {
             support::writeFile(note, "latin-1 caf\xE9 and a stray \xFF byte");
             return scrivloom::keepUnreadableNote(note, nullptr, kept, listing);
         },
         "latin-1 caf\xE9 and a stray \xFF byte"},
        {"a damaged record",
         [](const fs::path& note, const scrivloom::KeptTextListing& listing,
            std::optional<KeptNoteText>* kept) {
             const fs::path record = note.parent_path() / "record";
             support::writeFile(record, "damaged");
             return scrivloom::keepUnreadableRecord(note, record, record, "the record is damaged", kept,
                                                    listing);
         },
         "damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const support::TempDir folder;
        const fs::path note = folder.path() / "text.txt";
        std::vector<fs::path> listed;
        std::vector<fs::path> unlisted;
        std::vector<fs::path> thereWhenListed;
        std::optional<fs::path> rival;
        const scrivloom::KeptTextListing listing{
            [&](const KeptNoteText& kept) {
                listed.push_back(kept.keptIn);
                if (fs::exists(kept.keptIn)) {
                    thereWhenListed.push_back(kept.keptIn);
                }
                // Another program makes a file of that very name first.
                if (!rival) {
                    rival = kept.keptIn;
                    support::writeFile(*rival, "the rival's");
                }
                return true;
            },
            [&](const KeptNoteText& kept) { unlisted.push_back(kept.keptIn); }};
        std::optional<KeptNoteText> kept;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(row.keep(note, listing, &kept));
        testing::internal::GetCapturedStderr();

        ASSERT_TRUE(kept.has_value());
        ASSERT_TRUE(rival.has_value());
        EXPECT_EQ(support::readFile(*rival), "the rival's") << "the keep replaced the rival's file";
        EXPECT_NE(kept->keptIn, *rival);
        EXPECT_EQ(support::readFile(kept->keptIn), row.bytes);
        EXPECT_EQ(listed, (std::vector<fs::path>{*rival, kept->keptIn}));
        EXPECT_EQ(unlisted, std::vector<fs::path>{*rival}) << "the name the copy did not get stays listed";
        EXPECT_TRUE(thereWhenListed.empty()) << "listed only once the copy was there";
    }
}

// A copy kept earlier holds the name the next copy tries first (two copies
// in the same second) and is listed under it: the next copy passes over
// the name and leaves the earlier one listed, for the next start to say.
TEST(KeptCopies, ACopyThatPassesOverANameAnEarlierCopyHoldsLeavesThatCopyListed) {
    const support::TempDir folder;
    const fs::path note = folder.path() / "text.txt";
    std::set<fs::path> list;
    std::optional<fs::path> earlier;
    const scrivloom::KeptTextListing listing{[&](const KeptNoteText& kept) {
                                                 // The earlier copy, listed, has the first name tried.
                                                 if (!earlier) {
                                                     earlier = kept.keptIn;
                                                     support::writeFile(*earlier, "kept earlier");
                                                     list.insert(*earlier);
                                                 }
                                                 return list.insert(kept.keptIn).second;
                                             },
                                             [&](const KeptNoteText& kept) { list.erase(kept.keptIn); }};
    std::optional<KeptNoteText> kept;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(scrivloom::keepUnsavedText(note, QStringLiteral("typed"), &kept, listing));
    testing::internal::GetCapturedStderr();

    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(earlier.has_value());
    EXPECT_NE(kept->keptIn, *earlier);
    EXPECT_EQ(list, (std::set<fs::path>{*earlier, kept->keptIn})) << "a copy that is there left the list";
}

}  // namespace
