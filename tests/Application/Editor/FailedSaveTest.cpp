#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Application/Editor/SaveFailureBar.h"
#include "Application/Editor/TextFile.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/support/SmallFilesystem.h"

namespace {

namespace fs = std::filesystem;
using editor_test::type;

// An editor whose saves meet a note file that cannot be written: each test
// spoils the file or its folder after the note opened, and mends it later.
class FailedSave : public editor_test::EditorTest {
protected:
    fs::path note() const { return machine.noteFile(); }
    fs::path folder() const { return machine.noteFile().parent_path(); }

    // The note file's text; nothing when it is missing or not a file.
    std::optional<QString> textOnDisk() const {
        if (!fs::is_regular_file(note())) {
            return std::nullopt;
        }
        return noteOnDisk();
    }

    // Mounts a small memory file system on the note's folder before the
    // editor opens the note there; false when this process may not mount.
    bool openOnSmallDisk() {
        fs::create_directories(folder());
        disk = std::make_unique<support::SmallFilesystem>(folder(), 256 * 1024);
        if (!disk->mounted()) {
            return false;
        }
        makeEditor(QStringLiteral("note"));
        return true;
    }

    // Types, lets every save fail for 41 s while the bar says why, mends the
    // cause, and sees the retry that comes after the back-off (tries at 5,
    // 10, 20, 40 and 80 s) write the text and take the bar away.
    void expectKeptAndRetried(const std::function<void()>& spoil, const std::function<void()>& mend,
                              const std::string& reason) {
        if (!editor) {
            makeEditor(QStringLiteral("note"));
        }
        placeCaret(4);
        spoil();
        type(&view(), QStringLiteral("!"));

        advance(5.1);
        EXPECT_TRUE(editor->isDirty()) << "a failed save left the note marked saved";
        ASSERT_TRUE(editor->saveFailure().has_value());
        EXPECT_NE(editor->saveFailure()->find(reason), std::string::npos) << *editor->saveFailure();
        const QString shown = editor->saveFailureBar()->message();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("The note is not saved: "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(reason))) << shown.toStdString();
        EXPECT_TRUE(editor->saveFailureBar()->isVisibleTo(editor.get()));

        advance(35.9);
        EXPECT_TRUE(editor->isDirty());
        EXPECT_FALSE(editor->saveFailureBar()->message().isEmpty()) << "the bar went while saves still fail";
        EXPECT_NE(textOnDisk(), QStringLiteral("note!"));

        mend();
        advance(38.9);
        EXPECT_NE(textOnDisk(), QStringLiteral("note!")) << "the retry came before its back-off";
        EXPECT_TRUE(editor->isDirty());

        advance(0.2);
        EXPECT_EQ(textOnDisk(), QStringLiteral("note!"));
        EXPECT_FALSE(editor->isDirty());
        EXPECT_FALSE(editor->saveFailure().has_value());
        EXPECT_TRUE(editor->saveFailureBar()->message().isEmpty());
        EXPECT_FALSE(editor->saveFailureBar()->isVisibleTo(editor.get()));
    }

    std::unique_ptr<support::SmallFilesystem> disk;
};

TEST_F(FailedSave, AFolderInTheNotesPlaceKeepsTheNoteUnsavedUntilItGoes) {
    expectKeptAndRetried(
        [this] {
            fs::remove(note());
            fs::create_directory(note());
            support::writeFile(note() / "inside", "keep");
        },
        [this] {
            EXPECT_EQ(support::readFile(note() / "inside"), "keep") << "the folder was written over";
            fs::remove_all(note());
        },
        "is a folder");
}

// A pipe is never opened for writing (that would wait for a reader for ever)
// and never replaced.
TEST_F(FailedSave, APipeInTheNotesPlaceKeepsTheNoteUnsavedUntilItGoes) {
    expectKeptAndRetried(
        [this] {
            fs::remove(note());
            ASSERT_EQ(::mkfifo(note().c_str(), 0600), 0);
        },
        [this] {
            EXPECT_TRUE(fs::is_fifo(note())) << "the pipe was replaced";
            fs::remove(note());
        },
        "is a pipe");
}

TEST_F(FailedSave, AReadOnlyFolderKeepsTheNoteUnsavedUntilItMayBeWrittenAgain) {
    if (::geteuid() != 0) {
        // Permissions hold for everyone but root.
        expectKeptAndRetried([this] { fs::permissions(folder(), fs::perms(0555)); },
                             [this] { fs::permissions(folder(), fs::perms(0700)); }, "Permission denied");
        return;
    }
    if (!openOnSmallDisk()) {
        GTEST_SKIP() << "root may write any folder, and this process may not mount a read-only one";
    }
    expectKeptAndRetried([this] { ASSERT_TRUE(disk->setReadOnly(true)); },
                         [this] { ASSERT_TRUE(disk->setReadOnly(false)); }, "Read-only file system");
}

TEST_F(FailedSave, AFullDiskKeepsTheNoteUnsavedUntilThereIsRoomAgain) {
    if (!openOnSmallDisk()) {
        GTEST_SKIP() << "this process may not mount a small disk to fill";
    }
    const fs::path filler = folder() / "filler";
    expectKeptAndRetried([&] { ASSERT_TRUE(disk->fill(filler)); }, [&] { fs::remove(filler); },
                         "No space left on device");
}

// Typing on while saves fail neither loses the new text nor tries more often
// than the back-off: the next retry writes everything.
TEST_F(FailedSave, ChangesTypedWhileSavesFailGoWithTheNextRetry) {
    makeEditor(QStringLiteral("note"));
    placeCaret(4);
    fs::remove(note());
    fs::create_directory(note());
    type(&view(), QStringLiteral("!"));
    advance(30);  // tries at 5, 10 and 20 s; the next at 40 s
    ASSERT_TRUE(editor->isDirty());
    fs::remove(note());

    type(&view(), QStringLiteral("?"));
    advance(9.9);
    EXPECT_FALSE(fs::exists(note()));
    advance(0.2);
    EXPECT_EQ(textOnDisk(), QStringLiteral("note!?"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_TRUE(editor->saveFailureBar()->message().isEmpty());
}

// A note file too large to open (one byte over, sparse: its zero bytes would
// read as text) is said in the window before anything is typed, and what is
// typed in its place never goes over it, until the person moves it away.
TEST_F(FailedSave, ANoteTooLargeToOpenIsToldInTheWindowAndNeverWrittenOver) {
    fs::create_directories(folder());
    support::writeFile(note(), "");
    fs::resize_file(note(), scrivloom::kLargestNote + 1);
    const auto stamp = scrivloom::fileStamp(note());
    editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
    editor->resize(600, 400);
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    const QString refusal =
        QString::fromStdString(note().string()) +
        QStringLiteral(" is 100.0 MB (100,000,001 bytes), more than the 100 MB a note may hold");

    EXPECT_EQ(editor->saveFailureBar()->message(),
              QStringLiteral("The note is not opened: ") + refusal +
                  QStringLiteral(". The file is left as it is, and nothing typed here is saved over it."));
    EXPECT_TRUE(editor->saveFailureBar()->isVisibleTo(editor.get()));
    // Compared without printing: a failure would print the whole note.
    EXPECT_TRUE(view().toPlainText().isEmpty()) << "the note was read";

    type(&view(), QStringLiteral("new"));
    advance(5.1);
    EXPECT_EQ(editor->saveFailureBar()->message(), scrivloom::SaveFailureBar::messageFor(refusal));
    EXPECT_TRUE(editor->isDirty());
    advance(35.9);
    EXPECT_EQ(scrivloom::fileStamp(note()), stamp) << "the refused note was touched";
    EXPECT_TRUE(editor->isDirty());

    fs::rename(note(), note().string() + ".moved");
    advance(40.1);
    EXPECT_EQ(textOnDisk(), QStringLiteral("new"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_TRUE(editor->saveFailureBar()->message().isEmpty());
    EXPECT_EQ(fs::file_size(note().string() + ".moved"), scrivloom::kLargestNote + 1);
}

// The bar's reason can be selected, to be copied, but a click on it leaves
// the keyboard with the note below: the keys typed next go into the note.
// The bar above a note in a window of its own, the window active and the
// keyboard with the note.
class SaveFailureBarBesideTheNote : public ::testing::Test {
protected:
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(bar);
        column->addWidget(note);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        note->setFocus();
    }

    QWidget window;
    scrivloom::SaveFailureBar* bar = new scrivloom::SaveFailureBar(&window);
    QPlainTextEdit* note = new QPlainTextEdit(&window);
};

TEST_F(SaveFailureBarBesideTheNote, AClickOnTheReasonLeavesTheKeyboardWithTheNote) {
    bar->showFailure(QStringLiteral("the disk is full"));
    // Laid out now, for the click to find the reason where it is drawn.
    window.layout()->activate();
    auto* reason = bar->findChild<QLabel*>();
    ASSERT_NE(reason, nullptr);
    // On its first line, which begins "The note".
    const QPoint onTheText(
        reason->contentsRect().left() + reason->fontMetrics().horizontalAdvance(QStringLiteral("The no")),
        reason->contentsRect().top() + reason->fontMetrics().height() / 2);
    QTest::mouseMove(reason, onTheText);
    QTest::mouseClick(reason, Qt::LeftButton, {}, onTheText);
    EXPECT_EQ(QApplication::focusWidget(), note);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A);
    QTest::mouseDClick(reason, Qt::LeftButton, {}, onTheText);
    EXPECT_EQ(reason->selectedText(), QStringLiteral("note"));
    EXPECT_EQ(QApplication::focusWidget(), note);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_B);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("ab"));
}

// Notices that came unasked stay, each on a line with a dismiss button,
// while the keys go on into the note; repeats of one cause are one line,
// and dismissing it with the mouse tells every notice folded into it.
TEST_F(SaveFailureBarBesideTheNote, NoticesFoldByCauseAndStayUntilDismissedWithTheMouse) {
    std::vector<std::string> told;
    const auto telling = [&told](std::string what) { return [&told, what] { told.push_back(what); }; };

    const struct {
        QString cause;
        QString words;
        QStringList lines;
    } rows[] = {
        {QStringLiteral("record"), QStringLiteral("kept in a.1"), {QStringLiteral("kept in a.1")}},
        {QStringLiteral("refused"),
         QStringLiteral("b.txt is no text"),
         {QStringLiteral("kept in a.1"), QStringLiteral("b.txt is no text")}},
        // Each copy kept is named: a line that named only the latest would
        // have the person dismiss copies never shown.
        {QStringLiteral("record"),
         QStringLiteral("kept in a.2"),
         {QStringLiteral("kept in a.1\nkept in a.2"), QStringLiteral("b.txt is no text")}},
        {QStringLiteral("record"),
         QStringLiteral("kept in a.3"),
         {QStringLiteral("kept in a.1\nkept in a.2\nkept in a.3"), QStringLiteral("b.txt is no text")}},
        // The same words again are counted, not repeated.
        {QStringLiteral("record"),
         QStringLiteral("kept in a.2"),
         {QStringLiteral("kept in a.1\nkept in a.2 (2 times)\nkept in a.3"),
          QStringLiteral("b.txt is no text")}},
    };
    for (const auto& row : rows) {
        bar->tell(row.cause, row.words, telling(row.words.toStdString()));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
        EXPECT_EQ(bar->notices(), row.lines) << row.words.toStdString();
    }
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->message().isEmpty()) << "a notice is no failure of saves";
    EXPECT_EQ(note->toPlainText(), QString(std::size(rows), u' ')) << "a typed space went to the bar";
    EXPECT_EQ(QApplication::focusWidget(), note);
    EXPECT_TRUE(told.empty()) << "told before the person dismissed anything";

    const auto dismissButtons = [this] {
        std::vector<QToolButton*> shown;
        for (QToolButton* button :
             bar->findChildren<QToolButton*>(scrivloom::SaveFailureBar::kDismissButtonName)) {
            if (button->isVisibleTo(bar)) {
                shown.push_back(button);
            }
        }
        return shown;
    };
    ASSERT_EQ(dismissButtons().size(), 2u);
    QTest::mouseClick(dismissButtons()[0], Qt::LeftButton);
    EXPECT_EQ(bar->notices(), QStringList{QStringLiteral("b.txt is no text")});
    EXPECT_EQ(told, (std::vector<std::string>{"kept in a.1", "kept in a.2", "kept in a.3", "kept in a.2"}));
    EXPECT_EQ(QApplication::focusWidget(), note) << "the click took the keyboard";

    QTest::mouseClick(dismissButtons().at(0), Qt::LeftButton);
    EXPECT_TRUE(bar->notices().isEmpty());
    EXPECT_EQ(told.size(), 5u);
    EXPECT_FALSE(bar->isVisible()) << "the bar stays with nothing to say";
}

}  // namespace

// A sync folder where a folder stands in the record file's place: no record
// can be written there. The window says so in the bar that failed saves use,
// the reason is said once however many ticks try again, and the bar goes
// once the record can be written.
TEST_F(FailedSave, ARecordThatCannotBeWrittenToTheSyncFolderIsToldInTheBarAndSaidOnce) {
    support::TempDir syncFolder;
    const fs::path record = syncFolder / "ckNoteRecordName.record";
    fs::create_directories(record / "inside");
    machine.defaults().setString(syncFolder.path().string(), "syncFolderPath");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    makeEditor(QStringLiteral("note"));
    ASSERT_TRUE(editor_test::settle());
    placeCaret(4);
    type(&view(), QStringLiteral("!"));
    for (int tick = 0; tick < 4; ++tick) {
        advance(30);
        ASSERT_TRUE(editor_test::settle());
    }
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!")) << "the note itself is saved";
    const QString shown = editor->saveFailureBar()->message();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The note is not synced: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(record.string()))) << shown.toStdString();
    EXPECT_TRUE(editor->saveFailureBar()->isVisibleTo(editor.get()));
    const std::string reason = "Is a directory";
    ASSERT_NE(said.find(reason), std::string::npos) << said;
    EXPECT_EQ(said.find(reason), said.rfind(reason)) << "said at every tick: " << said;
    EXPECT_TRUE(fs::exists(record / "inside"));

    fs::remove_all(record);
    advance(30);
    ASSERT_TRUE(editor_test::settle());
    EXPECT_TRUE(fs::is_regular_file(record));
    EXPECT_TRUE(editor->saveFailureBar()->message().isEmpty())
        << editor->saveFailureBar()->message().toStdString();
    EXPECT_FALSE(editor->saveFailureBar()->isVisibleTo(editor.get()));
}
