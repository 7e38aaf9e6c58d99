#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Application/Editor/NotePane.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

namespace fs = std::filesystem;
namespace ck = platform::cloudkit;
using editor_test::EditorTest;
using editor_test::NoteMachine;
using editor_test::settle;
using editor_test::shownText;

// The moments of one meeting between the editor's save of a pulled text and
// the pull of the next one, in the order a row lists them.
enum class Step {
    // The editor saves what it shows (its save timer fired, or the window
    // went to the background).
    Save,
    // A pull starts on the main thread; the store's queue is held, so none
    // of its work runs yet.
    BeginPull,
    // The store's queue runs the pull to its end: the pulled text is in the
    // note file and its hand-over to the editor waits on the main queue.
    RunStore,
    // The main queue runs what waits there: the writer, the hand-over.
    RunMain,
};

struct Meeting {
    const char* name;
    std::vector<Step> steps;
    // Typed at the end of the note after the first pulled text came.
    QString typed;
};

// Another machine saves one text after another while this one is idle;
// pulls bring them in, and the editor saves each pulled text five seconds
// after it came. Saves on the main queue, manual clock.
class PulledTextsInARowTest : public EditorTest, public ::testing::WithParamInterface<Meeting> {
protected:
    void SetUp() override {
        machine.defaults().setString(sync.path().string(), "syncFolderPath");
        makeEditor(QStringLiteral("this machine's note"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.start());
    }
    void TearDown() override {
        // The store's queue must not stay held past the test.
        if (held_) {
            held_->set_value();
        }
        EditorTest::TearDown();
    }

    // The other machine saves `text`; its record is in the sync folder.
    void otherSaves(const QString& text) { ASSERT_TRUE(other.save(text)); }

    // Pulls and lets everything it starts run.
    void pullNow() {
        machine.helper().pullIfEnabled();
        ASSERT_TRUE(settle());
    }

    void run(Step step) {
        switch (step) {
            case Step::Save:
                pane().saveNote({});
                break;
            case Step::BeginPull:
                held_ = std::make_unique<std::promise<void>>();
                ck::serviceQueue().async([gate = held_->get_future().share()] { gate.wait(); });
                machine.helper().pullIfEnabled();
                break;
            case Step::RunStore:
                if (held_) {
                    std::exchange(held_, nullptr)->set_value();
                }
                // The pull's steps follow one another on the store's queue
                // alone; none of them waits on the main queue.
                for (int round = 0; round < 8; ++round) {
                    std::promise<void> reached;
                    ck::serviceQueue().async([&reached] { reached.set_value(); });
                    reached.get_future().wait();
                }
                break;
            case Step::RunMain:
                ASSERT_TRUE(settle());
                break;
        }
    }

    scrivloom::NotePane& pane() { return *editor; }
    std::string recordText() const { return editor_test::noteRecordTextIn(sync.path(), scratch.path()); }
    // Whether the record in the sync folder is the one the other machine
    // saved last: this machine sent nothing over it.
    bool recordIsTheOthers() {
        const auto stored = editor_test::noteRecordIn(sync.path(), scratch.path());
        return stored &&
               stored->recordChangeTag() == other.defaults().stringForKey("lastKnownTextRecordChangeTag");
    }
    // What this machine kept beside its note, and what it has to say.
    void expectNothingKeptOrToSay(const std::string& when) {
        EXPECT_TRUE(editor_test::keptCopies(machine.noteFile(), ".unsent-").empty()) << when;
        EXPECT_TRUE(machine.helper().keptTextsNotTold().empty()) << when;
        EXPECT_FALSE(machine.defaults().boolForKey("textChangedSinceUpload")) << when;
    }

    support::TempDir sync;
    support::TempDir scratch;
    NoteMachine other{sync.path()};

private:
    std::unique_ptr<std::promise<void>> held_;
};

// Nothing was typed here, so nothing of this machine's is replaced: no copy
// is kept, nothing is said, nothing is sent, and each text of the other
// machine becomes the note. Typing is still the newer edit and is sent, and
// the other machine's text it went over is kept beside the note.
TEST_P(PulledTextsInARowTest, LeaveNothingKeptOrSaidAndEndAsTheLastText) {
    const Meeting& meeting = GetParam();
    otherSaves(QStringLiteral("REMOTE01"));
    pullNow();
    ASSERT_EQ(shownText(view()), QStringLiteral("REMOTE01"));
    if (!meeting.typed.isEmpty()) {
        placeCaret(int(shownText(view()).size()));
        editor_test::type(&view(), meeting.typed);
    }

    // The editor's save of what it shows meets the pull of the next text.
    otherSaves(QStringLiteral("REMOTE02"));
    for (const Step step : meeting.steps) {
        run(step);
    }
    ASSERT_TRUE(settle());
    if (meeting.typed.isEmpty()) {
        EXPECT_TRUE(recordIsTheOthers()) << "a pulled text was sent back as this machine's";
        expectNothingKeptOrToSay("after the meeting");
    } else {
        EXPECT_EQ(recordText(), "REMOTE01" + meeting.typed.toStdString()) << "the typing was not sent";
        EXPECT_EQ(noteOnDisk(), shownText(view()));
        // The typing's save went over the other machine's newer text before
        // the editor had it: that text is kept beside the note and said. The
        // person dismisses the notice and moves the copy away, so what
        // follows counts only what is kept after.
        const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
        ASSERT_EQ(copies.size(), 1u) << "the other machine's text is in no file";
        EXPECT_EQ(support::readFile(copies[0]), "REMOTE02");
        editor_test::dismissNotice(*editor->saveFailureBar(), 0);
        fs::remove(copies[0]);
        expectNothingKeptOrToSay("once the copy is seen to");
    }

    // More texts, a second apart, each saved by the editor five seconds
    // after it came.
    for (const char* text : {"REMOTE03", "REMOTE04", "REMOTE05", "REMOTE06"}) {
        otherSaves(QString::fromUtf8(text));
        pullNow();
        advance(1);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(recordIsTheOthers()) << text;
        expectNothingKeptOrToSay(text);
    }
    advance(30);
    ASSERT_TRUE(settle());
    EXPECT_EQ(recordText(), "REMOTE06");
    EXPECT_TRUE(recordIsTheOthers());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("REMOTE06"));
    EXPECT_EQ(shownText(view()), QStringLiteral("REMOTE06"));
    EXPECT_EQ(support::readFile(other.noteFile()), "REMOTE06");
    expectNothingKeptOrToSay("at the end");
}

INSTANTIATE_TEST_SUITE_P(
    EachMeeting, PulledTextsInARowTest,
    ::testing::Values(Meeting{"SaveThenPullWrittenBeforeTheWriter",
                              {Step::Save, Step::BeginPull, Step::RunStore, Step::RunMain},
                              {}},
                      Meeting{"PullBegunThenSaveThenPullWritten",
                              {Step::BeginPull, Step::Save, Step::RunStore, Step::RunMain},
                              {}},
                      Meeting{"PullWrittenThenSaveBeforeTheHandOver",
                              {Step::BeginPull, Step::RunStore, Step::Save, Step::RunMain},
                              {}},
                      Meeting{"SaveWrittenBeforeThePull",
                              {Step::Save, Step::RunMain, Step::BeginPull, Step::RunStore, Step::RunMain},
                              {}},
                      Meeting{"TypedThenPullWrittenThenSave",
                              {Step::BeginPull, Step::RunStore, Step::Save, Step::RunMain},
                              QStringLiteral(" typed")}),
    [](const ::testing::TestParamInfo<Meeting>& info) { return std::string(info.param.name); });

}  // namespace
