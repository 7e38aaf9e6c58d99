#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/PrependAppendCommands.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/InputSheet.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/EditorShellTest.h"
#include "tests/support/TempDir.h"

// A text that another machine put in the sync folder is pulled while a run
// of a command on the note is at one of its steps, and a save of the note
// meets the pull: whatever goes in, every text stays in some file on this
// machine or in the history, and what was kept aside is said.
namespace {

namespace fs = std::filesystem;

const QString kNote = QStringLiteral("delta\ncharlie\nbravo\nalpha\n");
const QString kTyped = QStringLiteral("typed words\n");
const QString kOther = QStringLiteral("the other machine's text\n");

QString sortedLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n') + u'\n';
}

// Where the run is when the pull comes.
enum class Phase {
    // Not started yet: it runs on what the pull left.
    BeforeTheRun,
    // Started, its result not back.
    WhileTheRunWorks,
    // Its result is being built aside, not yet in the document shown.
    WhileTheResultIsBuilt,
    // Its result is in, not yet saved.
    BeforeTheResultIsSaved,
};

// How a save of the note meets the pull.
enum class Meeting {
    // None does: the pulled text goes in.
    NoSave,
    // The store's queue wrote the pulled text to the note file while the
    // window was busy: a save made then (its timer came due) is handled
    // before the pulled text is handed to the editor.
    SaveBeforeTheHandOver,
    // A save is made while the record is being fetched: the pull gives way
    // to it, and its upload meets the other machine's record.
    SaveDuringTheFetch,
};

struct Case {
    std::string name;
    Phase phase;
    Meeting meeting;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

std::vector<Case> everyMeetingAtEveryPhase() {
    const std::pair<const char*, Phase> phases[] = {
        {"BeforeTheRun", Phase::BeforeTheRun},
        {"WhileTheRunWorks", Phase::WhileTheRunWorks},
        {"WhileTheResultIsBuilt", Phase::WhileTheResultIsBuilt},
        {"BeforeTheResultIsSaved", Phase::BeforeTheResultIsSaved}};
    const std::pair<const char*, Meeting> meetings[] = {
        {"NoSave", Meeting::NoSave},
        {"SaveBeforeTheHandOver", Meeting::SaveBeforeTheHandOver},
        {"SaveDuringTheFetch", Meeting::SaveDuringTheFetch}};
    std::vector<Case> cases;
    for (const auto& [phaseName, phase] : phases) {
        for (const auto& [meetingName, meeting] : meetings) {
            cases.push_back({std::string(phaseName) + "_" + meetingName, phase, meeting});
        }
    }
    return cases;
}

// The real editor with the delegate's runner, on a note whose typing is not
// saved yet, and another machine on the same sync folder.
class PulledTextMeetsRunFixture : public shelltest::EditorShellTest {
protected:
    void SetUp() override {
        shelltest::EditorShellTest::SetUp();
        machine.defaults().setString(sync.path().string(), "syncFolderPath");
        makeEditor(kNote);
        ASSERT_TRUE(editor_test::settle());
        ASSERT_TRUE(other.start());
        pane = editor.get();
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return pane; });
        // The sorted note takes out most of it: its result is built aside,
        // as a long note's is.
        pane->note().builtFrom = 1;
        placeCaret(int(kNote.size()));
        editor_test::type(&view(), kTyped);
        command->completesAtOnce = false;
    }

    void startRun() { delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly); }
    void finishRun() { command->finish(sortedLines(command->inputs.back()), true); }

    // The other machine saves its text, and this one pulls it, meeting a
    // save of its own as `meeting` says.
    void pullMeetingASave(Meeting meeting) {
        ASSERT_TRUE(other.save(kOther));
        if (meeting == Meeting::NoSave) {
            machine.helper().pullIfEnabled();
            return;
        }
        if (meeting == Meeting::SaveBeforeTheHandOver) {
            machine.helper().pullIfEnabled();
            // Every step of the pull on the store's queue, none on the main one.
            for (int round = 0; round < 8; ++round) {
                platform::cloudkit::serviceQueue().sync([] {});
            }
            pane->saveNote({});
            return;
        }
        std::promise<void> gate;
        platform::cloudkit::serviceQueue().async([opened = gate.get_future().share()] { opened.wait(); });
        machine.helper().pullIfEnabled();
        pane->saveNote({});
        gate.set_value();
    }

    // The texts of the files in the note's folder: the note and what is kept beside it.
    std::vector<QString> textsBesideTheNote() const {
        std::vector<QString> texts;
        for (const auto& entry : fs::directory_iterator(machine.noteFile().parent_path())) {
            if (entry.is_regular_file()) {
                texts.push_back(QString::fromStdString(support::readFile(entry.path())));
            }
        }
        return texts;
    }
    bool inHistory(const QString& text) const {
        const auto& history = scrivloom::commandHistory();
        return std::any_of(
            history.begin(), history.end(),
            [&text](const scrivloom::Command::RevertInfo& entry) { return entry.text == text; });
    }
    // Kept texts are said in the window's bar, where they stay until dismissed.
    bool aNoticeNames(const fs::path& file) const {
        const QString name = QString::fromStdString(file.filename().string());
        const QStringList notices = editor->saveFailureBar()->notices();
        return std::any_of(notices.begin(), notices.end(),
                           [&name](const QString& notice) { return notice.contains(name); });
    }

    support::TempDir sync;
    editor_test::NoteMachine other{sync.path()};
    scrivloom::NotePane* pane = nullptr;
    scrivloom::AppDelegate delegate;
    std::shared_ptr<shelltest::ScriptedCommand> command = std::make_shared<shelltest::ScriptedCommand>();
};

class PulledTextMeetsRunTest : public PulledTextMeetsRunFixture,
                               public ::testing::WithParamInterface<Case> {};

TEST_P(PulledTextMeetsRunTest, EveryTextIsKeptAndWhatWasKeptAsideIsSaid) {
    const Case& row = GetParam();
    std::optional<editor_test::HeldWorkers> workers;
    switch (row.phase) {
        case Phase::BeforeTheRun:
            pullMeetingASave(row.meeting);
            ASSERT_TRUE(editor_test::settle());
            startRun();
            finishRun();
            break;
        case Phase::WhileTheRunWorks:
            startRun();
            pullMeetingASave(row.meeting);
            ASSERT_TRUE(editor_test::settle());
            finishRun();
            break;
        case Phase::WhileTheResultIsBuilt:
            workers.emplace();
            startRun();
            finishRun();
            ASSERT_TRUE(pane->note().isReplacing());
            pullMeetingASave(row.meeting);
            // Let go before the main queue meets the pull, which takes the
            // result in first, waiting for the build.
            workers.reset();
            break;
        case Phase::BeforeTheResultIsSaved:
            startRun();
            finishRun();
            ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !pane->note().isReplacing(); }));
            pullMeetingASave(row.meeting);
            break;
    }
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !pane->note().isReplacing(); }));
    ASSERT_TRUE(editor_test::settle());
    advance(5.1);
    ASSERT_TRUE(editor_test::settle());

    const std::vector<QString> texts = textsBesideTheNote();
    const auto inAFile = [&texts](const QString& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const QString typed = kNote + kTyped;
    EXPECT_TRUE(inAFile(kOther)) << "the other machine's text is in no file";
    EXPECT_TRUE(inAFile(typed) || inAFile(sortedLines(typed))) << "the typing is in no file";
    EXPECT_TRUE(inAFile(sortedLines(typed)) || inHistory(sortedLines(typed)) || inAFile(sortedLines(kOther)))
        << "the command's result is nowhere";
    for (const fs::path& kept : editor_test::keptCopies(machine.noteFile(), ".unsent-")) {
        EXPECT_TRUE(aNoticeNames(kept)) << kept << " was kept and not said";
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, PulledTextMeetsRunTest, ::testing::ValuesIn(everyMeetingAtEveryPhase()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace

namespace {

// A prompt of a run is open when the other machine's text comes in: the
// typing is kept beside the note and said, and the answer then finds the
// note changed. The person is told that, and where the result is, not that
// something went wrong.
TEST_F(PulledTextMeetsRunFixture, AnAnswerAfterAPullSaysTheNoteChangedAndWhereTheResultIs) {
    // A prompt is shown on the editor's window.
    QWidget window;
    editor->setParent(&window);
    // The fixture owns the editor: it leaves the window before the window goes.
    const std::unique_ptr<QWidget, void (*)(QWidget*)> leaves(
        editor.get(), [](QWidget* pane) { pane->setParent(nullptr); });
    delegate.runner().runCommand(std::make_shared<scrivloom::ZPrependLinesWith>(),
                                 scrivloom::CompletionKind::SuccessOnly);
    platform::Dispatch::drainMain();
    const auto sheets = window.findChildren<scrivloom::InputSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_TRUE(other.save(kOther));
    machine.helper().pullIfEnabled();
    ASSERT_TRUE(editor_test::settle());
    ASSERT_EQ(pane->noteText(), kOther);
    const std::vector<fs::path> kept = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(QString::fromStdString(support::readFile(kept[0])), kNote + kTyped);
    EXPECT_TRUE(aNoticeNames(kept[0]));
    platform.alerts->shown.clear();

    sheets[0]->setInput(QStringLiteral("> "));
    sheets[0]->pressOK();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate.runner().isRunPending(); }));
    ASSERT_TRUE(editor_test::settle());

    EXPECT_EQ(pane->noteText(), kOther) << "the result does not go over the pulled text";
    const auto& history = scrivloom::commandHistory();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const scrivloom::Command::RevertInfo& entry) {
        return entry.text && entry.text->startsWith(QStringLiteral("> delta\n> charlie"));
    })) << "the result is kept in the history";
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    const QString said =
        platform.alerts->shown[0].alert.messageText + u' ' + platform.alerts->shown[0].alert.informativeText;
    EXPECT_TRUE(said.contains(QStringLiteral("changed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("History"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("went wrong"))) << said.toStdString();
}

}  // namespace
