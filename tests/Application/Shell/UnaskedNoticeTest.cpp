#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/OutsideRequests.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

namespace fs = std::filesystem;
using editor_test::NoteMachine;
using editor_test::settle;

// What comes while the person types, without their asking: a text pulled
// from the sync folder over typing not saved yet, a record in the sync folder
// that does not read as one, a file another start of the program hands over
// that the note refuses.
enum class Unasked { PulledOverTyping, DamagedRecord, RefusedHandOver };

std::string unaskedName(const ::testing::TestParamInfo<Unasked>& unasked) {
    switch (unasked.param) {
        case Unasked::PulledOverTyping:
            return "PulledOverTyping";
        case Unasked::DamagedRecord:
            return "DamagedRecord";
        case Unasked::RefusedHandOver:
            return "RefusedHandOver";
    }
    return {};
}

// The real editor in a real (offscreen) window on the screen, with the
// keyboard, synced through a folder that another machine shares, and the
// desktop's own alerts: what takes the keyboard from the note takes it here.
class UnaskedNoticeTest : public shelltest::EditorShellTest, public ::testing::WithParamInterface<Unasked> {
protected:
    void SetUp() override {
        EditorShellTest::SetUp();
        previousAlerts_ =
            platform::AlertPresenter::setCurrent(std::make_shared<platform::QtAlertPresenter>());
        machine.defaults().setString(sync.path().string(), "syncFolderPath");
        makeEditor(QStringLiteral("note"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.start());
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return editor.get(); });
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        view().setFocus();
        placeCaret(4);
    }
    void TearDown() override {
        // A sheet left open would hold the window for the next test.
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown != editor.get() && shown->isVisible()) {
                shown->close();
            }
        }
        platform::AlertPresenter::setCurrent(previousAlerts_);
        EditorShellTest::TearDown();
    }

    // Types `text` one key at a time as the window system hands keys over:
    // to the window that has the keyboard then, unless a modal window
    // blocks it, after the events before the key were handled. A key while
    // no window has the keyboard goes nowhere.
    static void typeAtTheKeyboard(const QString& text) {
        for (const QChar character : text) {
            QCoreApplication::processEvents();
            if (QWindow* keyboard = QGuiApplication::focusWindow()) {
                QTest::keyClick(keyboard, character.toLatin1());
            }
        }
        QCoreApplication::processEvents();
    }

    // The lines the bar above the note shows.
    QStringList barLines() const {
        QStringList lines;
        for (const QLabel* line : editor->saveFailureBar()->findChildren<QLabel*>()) {
            if (line->isVisible() && !line->text().isEmpty()) {
                lines.append(line->text());
            }
        }
        return lines;
    }
    // What the notice of `unasked` names: the file kept, or the file refused.
    static QString named(Unasked unasked) {
        switch (unasked) {
            case Unasked::PulledOverTyping:
                return QStringLiteral("text.txt.unsent-");
            case Unasked::DamagedRecord:
                return QStringLiteral("text.txt.unreadable-");
            case Unasked::RefusedHandOver:
                return QStringLiteral("latin1.txt");
        }
        return {};
    }

    // Brings the notice; it is on the window once this returns.
    void bring(Unasked unasked) {
        switch (unasked) {
            case Unasked::PulledOverTyping:
                ASSERT_TRUE(other.save(QStringLiteral("from the other machine")));
                machine.helper().pullIfEnabled();
                ASSERT_TRUE(settle());
                break;
            case Unasked::DamagedRecord: {
                const std::string whole = support::readFile(sync.path() / "ckNoteRecordName.record");
                support::writeFile(sync.path() / "ckNoteRecordName.record",
                                   whole.substr(0, whole.size() / 2));
                machine.helper().pullIfEnabled();
                ASSERT_TRUE(settle());
                // Read again once the folder has been quiet a while.
                advance(5);
                ASSERT_TRUE(settle());
                break;
            }
            case Unasked::RefusedHandOver: {
                const fs::path latin1 = sync.path().parent_path() / "latin1.txt";
                support::writeFile(latin1, "caf\xe9");
                delegate.outsideRequests().openFiles({QString::fromStdString(latin1.string())});
                platform::Dispatch::drainMain();
                break;
            }
        }
    }

    support::TempDir sync;
    NoteMachine other{sync.path()};
    scrivloom::AppDelegate delegate;

private:
    std::shared_ptr<platform::AlertPresenter> previousAlerts_;
};

// Every key typed before, while and after the notice appears goes into the
// note, the keyboard stays with the note, and a typed space answers nothing.
TEST_P(UnaskedNoticeTest, KeysTypedAsItAppearsGoOnIntoTheNote) {
    typeAtTheKeyboard(QStringLiteral(" one"));
    bring(GetParam());
    typeAtTheKeyboard(QStringLiteral(" two three "));

    EXPECT_EQ(QApplication::focusWidget(), &view()) << "the keyboard left the note";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a sheet waits for an answer";
    const QString note = editor->note().text();
    EXPECT_TRUE(note.contains(QStringLiteral(" two three "))) << note.toStdString();
    if (GetParam() != Unasked::PulledOverTyping) {
        EXPECT_EQ(note, QStringLiteral("note one two three ")) << "keys were lost";
    }
    // The notice is in the bar still: the typed spaces answered nothing.
    const QStringList lines = barLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].contains(named(GetParam()))) << lines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachUnaskedNotice, UnaskedNoticeTest,
                         ::testing::Values(Unasked::PulledOverTyping, Unasked::DamagedRecord,
                                           Unasked::RefusedHandOver),
                         unaskedName);

}  // namespace
