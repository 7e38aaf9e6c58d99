#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringEncoder>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/TextFile.h"
#include "Application/Editor/TextFileURL.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Editor/FullDisk.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using editor_test::NoteMachine;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The names of the files beside `file` that keep an unreadable note.
std::vector<fs::path> keptCopies(const fs::path& file) {
    return editor_test::keptCopies(file, ".unreadable-");
}

fs::path pathOf(const QUrl& url) {
    return fs::path(url.toLocalFile().toStdString());
}

TEST(TextFileURL, IsTextTxtInTheApplicationFolderUnlessCustomFilePathIsSet) {
    platform::UserDefaults::standard().removeObject("customFilePath");
    const fs::path folder = platform::FileManager::applicationSupportDirectory();
    EXPECT_EQ(pathOf(scrivloom::Constants::textFileURL()), folder / "text.txt");
    EXPECT_TRUE(scrivloom::Constants::textFileURL().isLocalFile());

    platform::UserDefaults::standard().setString("/somewhere/else/note.md", "customFilePath");
    EXPECT_EQ(pathOf(scrivloom::Constants::textFileURL()), fs::path("/somewhere/else/note.md"));
    EXPECT_FALSE(fs::exists("/somewhere/else"));

    // "~" is not expanded, so its path is no absolute one and names no
    // place; an empty setting counts as none.
    platform::UserDefaults::standard().setString("~/note.txt", "customFilePath");
    EXPECT_EQ(pathOf(scrivloom::Constants::textFileURL()), folder / "text.txt");
    platform::UserDefaults::standard().setString("", "customFilePath");
    EXPECT_EQ(pathOf(scrivloom::Constants::textFileURL()), folder / "text.txt");
    platform::UserDefaults::standard().removeObject("customFilePath");
}

TEST(DataHelperFile, TheSharedInstanceCreatesAnEmptyNoteInTheApplicationFolderOnFirstLoad) {
    platform::UserDefaults::standard().removeObject("customFilePath");
    const fs::path note = fs::path(platform::FileManager::applicationSupportDirectory()) / "text.txt";
    fs::remove(note);
    EXPECT_EQ(&scrivloom::DataHelper::shared(), &scrivloom::DataHelper::shared());
    EXPECT_EQ(scrivloom::DataHelper::shared().loadText(), QString());
    ASSERT_TRUE(fs::exists(note));
    EXPECT_EQ(fs::file_size(note), 0u);
    EXPECT_EQ(modeOf(note), 0600u);
    EXPECT_EQ(modeOf(note.parent_path()), 0700u);
}

TEST(DataHelperFile, AFreshInstanceStartsWithEveryFieldAtItsStartingValue) {
    NoteMachine machine;
    EXPECT_FALSE(machine.helper().syncEnabled.load());
    EXPECT_FALSE(machine.helper().readyToSync.load());
    EXPECT_EQ(machine.helper().syncTimer(), nullptr);
    EXPECT_EQ(machine.helper().lastKnownTextRecordDate(), scrivloom::DataHelper::distantPast());
}

TEST(DataHelperFile, TextsRoundTripByteForByte) {
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ASCII"),
        QString::fromUtf8("caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80"),
        QStringLiteral("windows\r\nline\rends\n\nand a trailing break\n"),
        QString::fromUtf8("\xEF\xBB\xBF"
                          "starts with a byte-order mark"),
        QString::fromUtf8("tab\there\x01 and a NUL:") + QChar(u'\0') + QStringLiteral("after"),
    };
    NoteMachine machine;
    for (const QString& text : texts) {
        ASSERT_TRUE(machine.save(text));
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(support::readFile(machine.noteFile()), std::string(utf8.constData(), utf8.size()));
        EXPECT_EQ(machine.helper().loadText(), text);
        EXPECT_EQ(modeOf(machine.noteFile()), 0600u);
    }
}

TEST(DataHelperFile, ANoteInUtf16WithAByteOrderMarkIsRead) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());
    support::writeFile(machine.noteFile(), std::string("\xFF\xFEh\0\xE9\0", 6));
    EXPECT_EQ(machine.helper().loadText(), QString::fromUtf8("h\xC3\xA9"));
    EXPECT_TRUE(keptCopies(machine.noteFile()).empty());
}

TEST(DataHelperFile, CustomFilePathRedirectsLoadsAndSavesAndLeavesTheDefaultFileAlone) {
    NoteMachine machine;
    ASSERT_TRUE(machine.save(QStringLiteral("default note")));
    support::TempDir elsewhere;
    support::writeFile(elsewhere / "mine.txt", "custom note");
    machine.defaults().setString((elsewhere / "mine.txt").string(), "customFilePath");

    EXPECT_EQ(machine.helper().loadText(), QStringLiteral("custom note"));
    ASSERT_TRUE(machine.save(QStringLiteral("edited")));
    EXPECT_EQ(support::readFile(elsewhere / "mine.txt"), "edited");
    EXPECT_EQ(support::readFile(machine.noteFile()), "default note");

    // Changed while running: the next save goes to the new path, the old file
    // keeps its last text.
    machine.defaults().setString((elsewhere / "other.txt").string(), "customFilePath");
    ASSERT_TRUE(machine.save(QStringLiteral("moved on")));
    EXPECT_EQ(support::readFile(elsewhere / "other.txt"), "moved on");
    EXPECT_EQ(support::readFile(elsewhere / "mine.txt"), "edited");
}

// Runs in `folder` as the working folder while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path before_;
};

// A custom path that is not an absolute path names no place of its own: taken
// from the folder the program was started from, the note would go wherever
// that is today (a number stored there made a file "./42"), and the real note
// would show empty. The note stays at its usual place instead.
TEST(DataHelperFile, ACustomPathThatIsNoAbsolutePathLeavesTheNoteAtItsUsualPlace) {
    const std::pair<const char*, platform::PlistValue> customs[] = {
        {"a number", platform::PlistValue(std::int64_t{42})},
        {"a relative path", platform::PlistValue(std::string("notes/mine.txt"))},
        {"a path from the home folder", platform::PlistValue(std::string("~/note.txt"))},
        {"a switch", platform::PlistValue(true)},
        {"a list of one absolute path",
         platform::PlistValue(platform::PlistArray{platform::PlistValue(std::string("/tmp/note.txt"))})}};
    for (const auto& [shown, custom] : customs) {
        NoteMachine machine;
        ASSERT_TRUE(machine.save(QStringLiteral("the real note")));
        const support::TempDir started;
        const WorkingFolder workingFolder(started.path());
        std::vector<std::string> told;
        machine.helper().setDidPassOverCustomPath([&](const std::string& why, const QUrl& noteFile) {
            told.push_back(why);
            EXPECT_EQ(pathOf(noteFile), machine.noteFile());
        });
        machine.defaults().setValue(custom, "customFilePath");

        EXPECT_EQ(pathOf(machine.helper().textFileURL()), machine.noteFile()) << shown;
        EXPECT_EQ(machine.helper().loadText(), QStringLiteral("the real note")) << shown;
        ASSERT_TRUE(machine.save(QStringLiteral("edited")));
        EXPECT_EQ(support::readFile(machine.noteFile()), "edited") << shown;
        EXPECT_TRUE(fs::is_empty(started.path())) << shown << ": nothing is made in the working folder";
        EXPECT_EQ(told.size(), 1u) << shown << ": told once, not at every load or save";
    }
}

TEST(DataHelperFile, ANoteInAMissingFolderLoadsEmptyAndASaveThereCompletesWithTheReason) {
    NoteMachine machine;
    support::TempDir elsewhere;
    machine.defaults().setString((elsewhere / "missing" / "note.txt").string(), "customFilePath");
    EXPECT_EQ(machine.helper().loadText(), QString());
    EXPECT_FALSE(fs::exists(elsewhere / "missing"));

    ASSERT_TRUE(machine.save(QStringLiteral("not written")));
    ASSERT_FALSE(machine.lastSave().written());
    EXPECT_NE(machine.lastSave().failure->find((elsewhere / "missing").string()), std::string::npos)
        << *machine.lastSave().failure;
    EXPECT_EQ(machine.helper().writeFailure(), machine.lastSave().failure);
    EXPECT_FALSE(fs::exists(elsewhere / "missing"));

    machine.defaults().removeObject("customFilePath");
    ASSERT_TRUE(machine.save(QStringLiteral("written")));
    EXPECT_TRUE(machine.lastSave().written());
    EXPECT_EQ(machine.helper().writeFailure(), std::nullopt) << "the latest save wrote the note";
}

TEST(DataHelperFile, ASymbolicLinkToTheNoteStaysALink) {
    NoteMachine machine;
    support::TempDir elsewhere;
    support::writeFile(elsewhere / "real.txt", "real");
    fs::create_symlink(elsewhere / "real.txt", elsewhere / "link.txt");
    machine.defaults().setString((elsewhere / "link.txt").string(), "customFilePath");

    ASSERT_TRUE(machine.save(QStringLiteral("through the link")));
    EXPECT_TRUE(fs::is_symlink(elsewhere / "link.txt"));
    EXPECT_EQ(support::readFile(elsewhere / "real.txt"), "through the link");
}

TEST(DataHelperFile, AnUnreadableNoteIsKeptInACopyOnceAndReportedOnce) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());
    const std::string damaged("latin-1 caf\xE9 and a stray \xFF byte", 31);
    support::writeFile(machine.noteFile(), damaged);

    testing::internal::CaptureStderr();
    EXPECT_EQ(machine.helper().loadText(), QString());
    EXPECT_EQ(machine.helper().loadText(), QString());
    const std::string reported = testing::internal::GetCapturedStderr();

    auto copies = keptCopies(machine.noteFile());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies[0]), damaged);
    EXPECT_EQ(modeOf(copies[0]), 0600u);
    EXPECT_EQ(support::readFile(machine.noteFile()), damaged) << "loading leaves the file as it is";
    EXPECT_NE(reported.find(machine.noteFile().string()), std::string::npos);
    EXPECT_NE(reported.find(copies[0].string()), std::string::npos);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine.save(QStringLiteral("new text")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(support::readFile(machine.noteFile()), "new text");
    copies = keptCopies(machine.noteFile());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies[0]), damaged);
}

TEST(DataHelperFile, ASaveOverAnUnreadableNoteThatWasNeverLoadedKeepsItFirst) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());
    const std::string damaged("\xC3\x28 broken UTF-8", 16);
    support::writeFile(machine.noteFile(), damaged);

    std::vector<fs::path> told;
    machine.helper().setDidKeepNoteText(
        [&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept.keptIn); });

    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine.save(QStringLiteral("replacement")));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1);
    const auto copies = keptCopies(machine.noteFile());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies[0]), damaged);
    // Told where the bytes are before anything is written over them: the
    // save that kept them leaves the file, and says why.
    EXPECT_EQ(told, std::vector<fs::path>{copies[0]});
    EXPECT_EQ(support::readFile(machine.noteFile()), damaged);
    ASSERT_TRUE(machine.lastSave().failure.has_value());
    EXPECT_NE(machine.lastSave().failure->find(copies[0].string()), std::string::npos);

    ASSERT_TRUE(machine.save(QStringLiteral("replacement")));
    EXPECT_TRUE(machine.lastSave().written());
    EXPECT_EQ(support::readFile(machine.noteFile()), "replacement");
    EXPECT_EQ(keptCopies(machine.noteFile()).size(), 1u);
    EXPECT_EQ(told.size(), 1u);
}

TEST(DataHelperFile, AFolderWhereTheNoteShouldBeIsNeverWrittenOver) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile());
    support::writeFile(machine.noteFile() / "inside", "keep");

    testing::internal::CaptureStderr();
    EXPECT_EQ(machine.helper().loadText(), QString());
    const std::optional<std::string> refusal = machine.helper().noteRefusal();
    ASSERT_TRUE(machine.save(QStringLiteral("text")));
    ASSERT_TRUE(machine.save(QStringLiteral("text again")));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refusal, machine.noteFile().string() + " is a folder, not a file") << "not said at the load";
    ASSERT_FALSE(machine.lastSave().written()) << "a save that wrote nothing reported success";
    EXPECT_EQ(*machine.lastSave().failure, machine.noteFile().string() + " is a folder, not a file");

    EXPECT_TRUE(fs::is_directory(machine.noteFile()));
    EXPECT_EQ(support::readFile(machine.noteFile() / "inside"), "keep");
    // Said in the window from the load on, not again at every save.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 0) << reported;
}

// A sparse file one byte larger than a note may hold: it takes no room on
// the disk, and its zero bytes would read as text.
void makeOversizeNote(const fs::path& file) {
    fs::create_directories(file.parent_path());
    support::writeFile(file, "");
    fs::resize_file(file, scrivloom::kLargestNote + 1);
}

TEST(DataHelperFile, ANoteLargerThanANoteMayHoldIsLeftUnreadAndNeverWrittenOver) {
    NoteMachine machine;
    makeOversizeNote(machine.noteFile());
    const auto stamp = scrivloom::fileStamp(machine.noteFile());
    const std::string refusal = machine.noteFile().string() +
                                " is 100.0 MB (100,000,001 bytes), more than the 100 MB a note may hold";

    // Compared without printing: a failure would print the whole note.
    EXPECT_TRUE(machine.helper().loadText().isEmpty()) << "the note was read";
    EXPECT_EQ(machine.helper().noteRefusal(), refusal);

    ASSERT_TRUE(machine.save(QStringLiteral("typed in its place")));
    EXPECT_EQ(machine.lastSave().failure, refusal);
    ASSERT_TRUE(machine.save(QStringLiteral("typed again")));
    EXPECT_EQ(machine.lastSave().failure, refusal);
    EXPECT_EQ(scrivloom::fileStamp(machine.noteFile()), stamp) << "the refused note was touched";
    EXPECT_TRUE(keptCopies(machine.noteFile()).empty()) << "a note that reads as text was copied aside";

    // Once the file is out of the way the note is the person's again.
    fs::rename(machine.noteFile(), machine.noteFile().string() + ".moved");
    ASSERT_TRUE(machine.save(QStringLiteral("typed again")));
    EXPECT_TRUE(machine.lastSave().written());
    EXPECT_EQ(support::readFile(machine.noteFile()), "typed again");
    EXPECT_EQ(machine.helper().loadText(), QStringLiteral("typed again"));
    EXPECT_EQ(machine.helper().noteRefusal(), std::nullopt);
}

// What the note file takes is the measure of what a note may hold, and a
// save never writes more: whatever was saved opens at the next start. A text
// past the limit is not written, the file keeps the last text that fitted,
// and a text cut back down is saved again.
TEST(DataHelperFile, ATextLargerThanANoteMayHoldIsNotSavedSoTheSavedNoteAlwaysOpens) {
    NoteMachine machine;
    machine.setLargestNote(1000);
    const QString fits(1000, u'a');
    const QString over = fits + QStringLiteral("é");

    ASSERT_TRUE(machine.save(fits));
    ASSERT_TRUE(machine.lastSave().written());
    ASSERT_TRUE(machine.save(over));
    EXPECT_EQ(
        machine.lastSave().failure,
        "the note holds 1002 bytes, more than the 1000 bytes a note may hold; take some of its text out to "
        "save it");
    EXPECT_EQ(fs::file_size(machine.noteFile()), 1000u);

    machine.relaunch();
    EXPECT_TRUE(machine.helper().loadText() == fits) << "the saved note did not open";
    EXPECT_EQ(machine.helper().noteRefusal(), std::nullopt);
    ASSERT_TRUE(machine.save(fits.left(990) + QStringLiteral("é")));
    EXPECT_TRUE(machine.lastSave().written());
}

// A UTF-16 note file of CJK text fits on disk but not as the UTF-8 it would
// be saved as: it is refused as a file too large is, and what is typed in its
// place is never saved over it.
TEST(DataHelperFile, AUtf16NoteLargerAsUtf8IsLeftUnreadAndNeverWrittenOver) {
    NoteMachine machine;
    machine.setLargestNote(600);
    QString cjk;
    for (int line = 0; line < 50; ++line) {
        cjk += QStringLiteral("漢字の列\n");
    }
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    fs::create_directories(machine.noteFile().parent_path());
    support::writeFile(machine.noteFile(), QByteArray(encoder.encode(cjk)).toStdString());
    const auto stamp = scrivloom::fileStamp(machine.noteFile());
    const std::string refusal =
        machine.noteFile().string() +
        " is 502 bytes of UTF-16, 650 bytes as UTF-8, more than the 600 bytes a note may hold";

    EXPECT_TRUE(machine.helper().loadText().isEmpty()) << "the note was read";
    EXPECT_EQ(machine.helper().noteRefusal(), refusal);
    ASSERT_TRUE(machine.save(QStringLiteral("typed in its place")));
    EXPECT_EQ(machine.lastSave().failure, refusal);
    EXPECT_EQ(scrivloom::fileStamp(machine.noteFile()), stamp) << "the refused note was written over";

    // Where the limit takes it, it is the note.
    machine.setLargestNote(650);
    EXPECT_TRUE(machine.helper().loadText() == cjk);
    EXPECT_EQ(machine.helper().noteRefusal(), std::nullopt);
}

// Whether `file` was opened or read since `watch` began (inotify events of
// the file, which stay with it when another file is renamed over it).
class ReadWatch {
public:
    explicit ReadWatch(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~ReadWatch() { ::close(fd_); }
    bool valid() const { return fd_ >= 0; }
    bool sawRead() const {
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(fd_, events, sizeof events);
        // The file's end (IN_IGNORED, when a save renamed another over it)
        // is reported too; only an open or a read counts.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if ((event->mask & (IN_OPEN | IN_ACCESS)) != 0) {
                return true;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        return false;
    }

private:
    int fd_;
};

// A long note, so that the write takes a while.
QString longNote(QChar mark) {
    return QString(mark) + QStringLiteral("some words on a line of the note\n").repeated(200000);
}

TEST(DataHelperSave, TheNoteIsWrittenOffTheThreadThatSaves) {
    NoteMachine machine;
    machine.defaults().setBool(false, "userSyncEnabled");
    std::atomic<bool> done{false};
    std::thread::id writer;
    machine.helper().save(QStringLiteral("written elsewhere"), [&](const scrivloom::SaveResult& result) {
        EXPECT_TRUE(result.written());
        writer = std::this_thread::get_id();
        done = true;
    });
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return done.load(); }));
    EXPECT_NE(writer, std::this_thread::get_id()) << "the window waited for the write";
    EXPECT_EQ(support::readFile(machine.noteFile()), "written elsewhere");
}

TEST(DataHelperSave, SavesMadeInARowAreWrittenInTheirOrder) {
    NoteMachine machine;
    machine.defaults().setBool(false, "userSyncEnabled");
    std::mutex mutex;
    std::vector<QChar> ended;
    for (const QChar mark : {u'a', u'b', u'c', u'd'}) {
        machine.helper().save(longNote(mark), [&, mark](const scrivloom::SaveResult& result) {
            EXPECT_TRUE(result.written());
            std::lock_guard lock(mutex);
            ended.push_back(mark);
        });
    }
    machine.helper().waitForSaves();
    const std::string written = support::readFile(machine.noteFile());
    EXPECT_EQ(written.front(), 'd') << "an earlier save landed over a later one";
    EXPECT_EQ(written.size(), size_t(longNote(u'd').size()));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] {
        std::lock_guard lock(mutex);
        return ended.size() == 4;
    }));
    EXPECT_EQ(ended, (std::vector<QChar>{u'a', u'b', u'c', u'd'}));
}

// What the end of the process relies on: the save it made is on disk once
// waitForSaves returns, without waiting for the save's completion.
TEST(DataHelperSave, WaitingForSavesFindsTheLastOneWritten) {
    NoteMachine machine;
    machine.defaults().setBool(false, "userSyncEnabled");
    machine.helper().save(longNote(u'x'));
    machine.helper().save(QStringLiteral("the last words"));
    machine.helper().waitForSaves();
    EXPECT_EQ(support::readFile(machine.noteFile()), "the last words");
}

// A note this instance read as text, or wrote itself, is not read again to
// be written over: on a note of many megabytes that reading held the save
// as long as the write.
TEST(DataHelperSave, ANoteKnownToBeTextIsNotReadAgainBeforeItIsReplaced) {
    NoteMachine machine;
    machine.defaults().setBool(false, "userSyncEnabled");
    fs::create_directories(machine.noteFile().parent_path());
    support::writeFile(machine.noteFile(), "loaded");
    EXPECT_EQ(machine.helper().loadText(), QStringLiteral("loaded"));
    {
        const ReadWatch watch(machine.noteFile());
        ASSERT_TRUE(watch.valid());
        ASSERT_TRUE(machine.save(QStringLiteral("first save")));
        EXPECT_FALSE(watch.sawRead()) << "the loaded note was read again before the save";
    }
    const ReadWatch watch(machine.noteFile());
    ASSERT_TRUE(machine.save(QStringLiteral("second save")));
    EXPECT_FALSE(watch.sawRead()) << "the note written by the first save was read again";
    EXPECT_EQ(support::readFile(machine.noteFile()), "second save");
}

// Another program may write the note between two saves; what it wrote is
// checked again, and kept aside when it is not text.
TEST(DataHelperSave, ANoteChangedByAnotherProgramIsCheckedAgain) {
    NoteMachine machine;
    ASSERT_TRUE(machine.save(QStringLiteral("ours")));
    for (const bool inPlace : {true, false}) {
        const std::string damaged = std::string(inPlace ? "in place" : "renamed") + " \xC3\x28 not text";
        if (inPlace) {
            support::writeFile(machine.noteFile(), damaged);
        } else {
            support::writeFile(machine.noteFile().string() + ".new", damaged);
            fs::rename(machine.noteFile().string() + ".new", machine.noteFile());
        }
        testing::internal::CaptureStderr();
        ASSERT_TRUE(machine.save(QStringLiteral("ours again")));
        testing::internal::GetCapturedStderr();
        // The save that kept the bytes aside leaves them for the person to
        // be told where they went; the next one writes.
        EXPECT_EQ(support::readFile(machine.noteFile()), damaged);
        ASSERT_TRUE(machine.save(QStringLiteral("ours again")));
        EXPECT_EQ(support::readFile(machine.noteFile()), "ours again");
    }
    const auto copies = keptCopies(machine.noteFile());
    ASSERT_EQ(copies.size(), 2u) << "bytes that were not text went unseen";
}

}  // namespace

// A copy kept before the quit's question is said on standard error while the
// program still runs and the question may be answered Cancel: the words say
// what happened, not that the program ends.
TEST(DataHelperFile, ACopyKeptBeforeTheQuitsQuestionIsSaidWithoutClaimingTheEnd) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());

    testing::internal::CaptureStderr();
    const std::optional<scrivloom::KeptNoteText> kept =
        machine.helper().keepNoteNotSavedForQuestion(QStringLiteral("typed"), "the disk is full");
    const std::string reported = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(reported, "Scrivloom: changes to the note " + machine.noteFile().string() +
                            " could not be saved (the disk is full); they are kept in " +
                            kept->keptIn.string() + "\n");
}

// Another machine's text replaced by changes made here is kept whatever held
// those changes back (the rearranging, a save before the editor had the
// text): the line on standard error names no one cause.
TEST(DataHelperFile, AnotherMachinesTextReplacedByChangesMadeHereIsSaidWithoutNamingOneCause) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());

    testing::internal::CaptureStderr();
    std::optional<scrivloom::KeptNoteText> kept;
    ASSERT_TRUE(scrivloom::keepReplacedPulledText(machine.noteFile(), QStringLiteral("theirs"), {}, &kept));
    const std::string reported = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(reported, "Scrivloom: another machine's changes to the note " + machine.noteFile().string() +
                            " came while changes made here were on their way, and are replaced by them; they "
                            "are kept in " +
                            kept->keptIn.string() + "\n");
}

// A pulled text that a save goes over may be in no other place on this
// machine: a note folder too full to take it does not lose it, and the same
// text kept again is not kept twice.
TEST(DataHelperFile, APulledTextTheFullNoteFolderCannotTakeIsKeptInTheNextPlaceAndTold) {
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());
    std::vector<fs::path> told;
    machine.helper().setDidKeepNoteText(
        [&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept.keptIn); });

    {
        // Every file made in the note's folder, and only there.
        const editor_test::FullDisk full([folder = machine.noteFile().parent_path()](const fs::path& file) {
            return file.parent_path() == folder;
        });
        testing::internal::CaptureStderr();
        const bool kept = machine.helper().keepPulledTextAside(QStringLiteral("their words"));
        const bool keptAgain = machine.helper().keepPulledTextAside(QStringLiteral("their words"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(kept) << "the pulled text was kept nowhere";
        EXPECT_TRUE(keptAgain);
    }
    ASSERT_TRUE(editor_test::settle());

    EXPECT_TRUE(editor_test::keptCopies(machine.noteFile(), ".unsent-").empty());
    const auto copies = editor_test::keptCopies(machine.home() / machine.noteFile().filename(), ".unsent-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies.front()), "their words");
    EXPECT_EQ(told, copies);
}

namespace {

// A copy of the note's text kept before the note file would not take that
// text as the process ends.
struct KeptEarlier {
    const char* name;
    // The note's folder is full all along: the earlier copy is in the next
    // place that took it.
    bool folderFull;
    // The person dismissed the earlier copy's notice.
    bool dismissed;
    // Keeps `text` as the earlier keeping did.
    std::function<bool(scrivloom::DataHelper& helper, const QString& text)> keep;
};

// The typing a pulled text replaced, kept beside the note.
bool keepAsUnsentChanges(scrivloom::DataHelper& helper, const QString& text) {
    return helper.keepUnsavedNow(text, QStringLiteral("a pulled text"));
}

const KeptEarlier kKeptEarlier[] = {
    {"UnsentChangesBesideTheNote", false, false, keepAsUnsentChanges},
    {"UnsentChangesDismissed", false, true, keepAsUnsentChanges},
    {"AnEarlierEndInTheNextPlace", true, false,
     [](scrivloom::DataHelper& helper, const QString& text) {
         return helper.keepNoteNotSaved(text, "the disk is full");
     }},
    {"APulledTextInTheNextPlace", true, false,
     [](scrivloom::DataHelper& helper, const QString& text) { return helper.keepPulledTextAside(text); }},
};

// The ends of the process that keep a note its file would not take.
enum class NotSavedEnd { DisplayGone, QuitQuestion };

class NoteNotSavedKeptEarlier : public ::testing::TestWithParam<std::tuple<KeptEarlier, NotSavedEnd>> {};

// The files that keep texts of the note in every place a keeping tries.
std::vector<fs::path> unsentCopies(const NoteMachine& machine) {
    std::vector<fs::path> copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    for (const fs::path& copy :
         editor_test::keptCopies(machine.home() / machine.noteFile().filename(), ".unsent-")) {
        copies.push_back(copy);
    }
    return copies;
}

}  // namespace

// The note's text at the end is what a copy kept earlier holds already (the
// typing a pulled text replaced, an earlier end's copy, a pulled text kept
// aside), in whichever place took it: that copy is the one the end counts
// and names, and no second copy of the same text is kept or told. The copy
// stays listed for the next start, or is listed again when its notice was
// dismissed, so the next start says where the window's text is.
TEST_P(NoteNotSavedKeptEarlier, IsNotKeptAgainAndTheEarlierCopyIsNamed) {
    const auto& [earlier, end] = GetParam();
    NoteMachine machine;
    fs::create_directories(machine.noteFile().parent_path());
    std::vector<fs::path> told;
    machine.helper().setDidKeepNoteText(
        [&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept.keptIn); });
    const QString text = QStringLiteral("typed here, not saved");
    // Every file made in the note's folder, and only there.
    std::optional<editor_test::FullDisk> full;
    if (earlier.folderFull) {
        full.emplace([folder = machine.noteFile().parent_path()](const fs::path& file) {
            return file.parent_path() == folder;
        });
    }
    testing::internal::CaptureStderr();
    ASSERT_TRUE(earlier.keep(machine.helper(), text));
    ASSERT_TRUE(editor_test::settle());
    const std::vector<fs::path> before = unsentCopies(machine);
    ASSERT_EQ(before.size(), 1u);
    if (earlier.dismissed) {
        for (const scrivloom::KeptNoteText& listed : machine.helper().keptTextsNotTold()) {
            machine.helper().keptTextTold(listed);
        }
    }
    const std::size_t toldBefore = told.size();

    if (end == NotSavedEnd::DisplayGone) {
        EXPECT_TRUE(machine.helper().keepNoteNotSaved(text, "the disk is full"));
    } else {
        bool keptEarlier = false;
        const std::optional<scrivloom::KeptNoteText> kept =
            machine.helper().keepNoteNotSavedForQuestion(text, "the disk is full", &keptEarlier);
        ASSERT_TRUE(kept.has_value()) << "the question would say the text is lost";
        EXPECT_EQ(kept->keptIn, before[0]) << "the question names another copy than the one with the text";
        EXPECT_TRUE(keptEarlier);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(editor_test::settle());

    EXPECT_EQ(unsentCopies(machine), before) << "the same text was kept twice";
    EXPECT_EQ(told.size(), toldBefore) << "a copy told already was told again";
    std::vector<fs::path> listed;
    for (const scrivloom::KeptNoteText& kept : machine.helper().keptTextsNotTold()) {
        listed.push_back(kept.keptIn);
    }
    EXPECT_EQ(listed, before) << "the next start would not say where the text is, or say it twice";
}

INSTANTIATE_TEST_SUITE_P(EachEarlierCopy, NoteNotSavedKeptEarlier,
                         ::testing::Combine(::testing::ValuesIn(kKeptEarlier),
                                            ::testing::Values(NotSavedEnd::DisplayGone,
                                                              NotSavedEnd::QuitQuestion)),
                         [](const ::testing::TestParamInfo<std::tuple<KeptEarlier, NotSavedEnd>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == NotSavedEnd::DisplayGone ? "DisplayGone"
                                                                                         : "QuitQuestion");
                         });
