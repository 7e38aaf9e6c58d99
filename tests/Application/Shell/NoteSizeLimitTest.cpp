#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <vector>

#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/NoteSize.h"
#include "Application/Editor/SaveFailureBar.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/OutsideRequests.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Shell/EditorShellTest.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempDir.h"

namespace {

// The real editor and the delegate's requests and runs on a machine whose
// note may hold kLimit bytes: every way into the note meets the limit as the
// application meets its 100 MB, with texts of a few hundred bytes.
class NoteSizeLimit : public shelltest::EditorShellTest {
protected:
    static constexpr std::uint64_t kLimit = 1000;

    void SetUp() override {
        EditorShellTest::SetUp();
        machine.setLargestNote(kLimit);
    }
    void TearDown() override {
        platform::UserDefaults::standard().removeObject("defaultAction");
        EditorShellTest::TearDown();
    }
    void openNote(const QString& text) {
        platform.alerts->shown.clear();
        makeEditor(text);
        pane = editor.get();
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return pane; });
    }
    // Ends this start, its saves written, and opens the editor of the next
    // one on the note file as it was left.
    void startAgain() {
        advance(5.1);
        platform::Dispatch::drainMain();
        pane = nullptr;
        editor.reset();
        machine.relaunch();
        editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
        editor->resize(600, 400);
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
        pane = editor.get();
    }
    QString file(const std::string& name, const QByteArray& bytes) {
        support::writeFile(folder / name, bytes.toStdString());
        return QString::fromStdString((folder / name).string());
    }
    bool anAlertSays(const QString& words) const {
        return std::any_of(
            platform.alerts->shown.begin(), platform.alerts->shown.end(), [&](const auto& shown) {
                return shown.alert.messageText.contains(words) || shown.alert.informativeText.contains(words);
            });
    }
    // The press of `code` with `modifiers` on the view, typing `text`.
    std::function<void()> key(Qt::Key code, Qt::KeyboardModifiers modifiers, const QString& text) {
        return [this, code, modifiers, text] {
            QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
            QApplication::sendEvent(&view(), &press);
        };
    }
    void runWithOutput(const QString& output) {
        auto command = std::make_shared<shelltest::ScriptedCommand>();
        command->output = output;
        delegate.runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
        platform::Dispatch::drainMain();
    }
    // Selects from document position `from` to `to` (a caret where both are
    // the same).
    void select(int from, int to) {
        QTextCursor cursor = view().textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);
    }
    // Types the last two bytes the note opened as `note` may hold at its
    // end, and answers what it holds then.
    QString typeToTheLimit(const QString& note) {
        QTextCursor cursor = view().textCursor();
        cursor.movePosition(QTextCursor::End);
        view().setTextCursor(cursor);
        editor_test::type(&view(), QStringLiteral("xy"));
        return note + QStringLiteral("xy");
    }
    // Runs Uppercase on the whole of `note`, the note's text, and undoes it
    // with its key; the alerts shown until then are cleared.
    void uppercaseAndUndo(const QString& note) {
        ASSERT_TRUE(delegate.perform("Uppercase:"));
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !delegate.runner().isRunPending(); }));
        platform::Dispatch::drainMain();
        ASSERT_TRUE(pane->note().text() == note.toUpper()) << "the command did not change the note";
        key(Qt::Key_Z, Qt::ControlModifier, QString())();
        ASSERT_TRUE(pane->note().text() == note) << "the undo did not take the command back";
        ASSERT_TRUE(pane->note().isRedoAvailable());
        platform.alerts->shown.clear();
    }

    // An edit the person makes on `note` with `from` to `to` selected (a
    // caret where both are the same), once two more bytes have brought the
    // note to the limit: refused, as it would make the note `bytes` bytes.
    struct EditPastTheLimit {
        const char* name;
        QString note;
        int from;
        int to;
        std::function<void()> edit;
        std::uint64_t bytes;
    };
    // One of each kind the person makes: by a key, an action, a paste and an
    // input method.
    std::vector<EditPastTheLimit> editsPastTheLimit() {
        const auto action = [this](const char* selector) {
            return [this, selector] { delegate.perform(selector); };
        };
        const auto paste = [this](const QString& text) {
            return [this, text] {
                QGuiApplication::clipboard()->setText(text);
                view().paste();
            };
        };
        // The text an input method commits, in place of the selection and of
        // `length` units from `from` on, counted from the caret.
        const auto commit = [this](const QString& text, int from = 0, int length = 0) {
            return [this, text, from, length] {
                QInputMethodEvent committed;
                committed.setCommitString(text, from, length);
                QApplication::sendEvent(&view(), &committed);
            };
        };
        // "alpha beta" and the rest of the 1000 bytes, less two.
        const QString note = QStringLiteral("alpha beta\n") + QString(987, u'n');
        const QString crlfNote = QStringLiteral("alpha beta\r\n") + QString(986, u'n');
        return {
            {"a letter", note, 3, 3, key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")), 1001},
            {"a line break", note, 3, 3, key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")), 1001},
            {"a line break in a note of CR LF lines", crlfNote, 3, 3,
             key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")), 1002},
            {"a line separator", note, 3, 3, key(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")),
             1003},
            {"a tab", note, 3, 3, key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")), 1001},
            {"bold", note, 6, 10, action("bold:"), 1004},
            {"italic", note, 6, 10, action("italic:"), 1002},
            {"an indent", note, 3, 3, action("indentLine:"), 1004},
            {"a bulleted item", note, 3, 3, action("indentLineAsBulletedItem:"), 1006},
            {"a paste", note, 3, 3, paste(QStringLiteral("pasted")), 1006},
            {"a paste in place of a shorter selection", note, 0, 2, paste(QStringLiteral("pasted")), 1004},
            {"a paste of CR LF lines over lines of the note", crlfNote, 6, 16,
             paste(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf")), 1005},
            {"an input method's text", note, 3, 3, commit(QStringLiteral("é")), 1002},
            {"an input method's text in place of a selection", note, 0, 1, commit(QStringLiteral("日本")),
             1005},
            {"an input method's text in place of a range of its own", note, 3, 3,
             commit(QStringLiteral("日本"), -2, 2), 1004},
        };
    }

    support::TempDir folder;
    scrivloom::NotePane* pane = nullptr;
    scrivloom::AppDelegate delegate;
};

// Each text fits, or each file, but not what the note would become: the
// change is refused and said (to the program that sent it, or in the
// window), the note stays as it was, and the next start opens it.
TEST_F(NoteSizeLimit, NoChangeFromOutsideOrFromACommandTakesTheNotePastTheLimit) {
    const QString note(900, u'n');
    // 600 bytes each, 1201 joined by a line feed.
    const QString first = file("first.txt", QByteArray(600, 'a'));
    const QString second = file("second.txt", QByteArray(600, 'b'));
    // Real CJK text: 802 bytes of UTF-16 on disk, 1040 as UTF-8.
    QString cjk;
    for (int line = 0; line < 80; ++line) {
        cjk += QStringLiteral("漢字の列\n");
    }
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QString wide = file("wide.txt", encoder.encode(cjk));
    platform::MemoryPasteboard wideRequest;
    wideRequest.setFileURLs({QUrl::fromLocalFile(wide)});
    // The file itself is refused, before its text is taken.
    const QString wideRefusal =
        wide + QStringLiteral(
                   " is 802 bytes of UTF-16, 1040 bytes as UTF-8, more than the 1000 bytes a note may "
                   "hold; the note is left as it is.");
    platform::MemoryPasteboard textRequest;
    textRequest.setString(QString(200, u'x'));
    const struct {
        const char* name;
        // Answers what the sender is told; nothing where the window says it.
        std::function<std::optional<QString>()> send;
        QString refusal;
        bool toldToSender;
    } rows[] = {
        {"two files opened together",
         [&] {
             return delegate.outsideRequests().openFiles({first, second});
         },
         scrivloom::oversizeChangeRefusal(1201, kLimit), true},
        {"a UTF-16 file opened", [&] { return delegate.outsideRequests().openFiles({wide}); }, wideRefusal,
         true},
        {"a UTF-16 file sent to the file service",
         [&] { return delegate.outsideRequests().openFileFromService(wideRequest); }, wideRefusal, true},
        {"a UTF-16 file dropped",
         [&] {
             editor->handleDrop(QUrl::fromLocalFile(wide));
             return std::optional<QString>();
         },
         wideRefusal, false},
        {"another program's text put after the note",
         [&] {
             platform::UserDefaults::standard().setInteger(2, "defaultAction");
             return delegate.outsideRequests().sendTextToNote(textRequest);
         },
         scrivloom::oversizeChangeRefusal(1101, kLimit), true},
        {"a command's result",
         [&] {
             EXPECT_TRUE(delegate.perform("Base64Encode:"));
             EXPECT_TRUE(platform::MainLoop::runUntil([&] { return !delegate.runner().isRunPending(); }));
             platform::Dispatch::drainMain();
             return std::optional<QString>();
         },
         scrivloom::oversizeChangeRefusal(1200, kLimit), false},
        {"a command's result in place of the selection",
         [&] {
             select(0, 10);
             runWithOutput(QString(200, u'r'));
             return std::optional<QString>();
         },
         scrivloom::oversizeChangeRefusal(1090, kLimit), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::UserDefaults::standard().removeObject("defaultAction");
        openNote(note);

        const std::optional<QString> told = row.send();

        // Compared without printing: a failure would print the whole note.
        EXPECT_TRUE(pane->note().text() == note) << "the note was changed";
        if (row.toldToSender) {
            EXPECT_EQ(told, row.refusal);
        } else {
            EXPECT_TRUE(anAlertSays(row.refusal)) << "the window did not say why";
        }
        startAgain();
        EXPECT_EQ(editor->saveFailureBar()->message().toStdString(), "") << "the next start refused the note";
        EXPECT_TRUE(editor->note().text() == note) << "the next start opened another note";
    }
}

// A reviewed text (a recognition's or a transcription's "Save and Insert")
// that the note refuses for its size is said in the window, and its sheet is
// told so: the sheet stays with the text, to be inserted once it fits,
// instead of closing with it.
TEST_F(NoteSizeLimit, AReviewedTextTheNoteRefusesForItsSizeStaysWithItsSheet) {
    openNote(QString(900, u'n'));
    platform::UserDefaults::standard().setInteger(2, "defaultAction");

    EXPECT_FALSE(delegate.runner().finishCommand(QString(200, u'r'), false)) << "the sheet would close";

    EXPECT_TRUE(pane->note().text() == QString(900, u'n')) << "the note was changed";
    EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(1101, kLimit))) << "the window did not say why";
    EXPECT_TRUE(delegate.runner().finishCommand(QString(50, u'r'), false));
    EXPECT_TRUE(pane->note().text() == QString(900, u'n') + u'\n' + QString(50, u'r'));
}

// The person's own edits meet the limit as a command's result does: a key or
// a paste that would take the note past it is refused and the window says
// why, the note and its file keep what they held, a paste in place of a
// selection that leaves the note inside the limit goes in, and whatever was
// saved opens at the next start.
TEST_F(NoteSizeLimit, APersonsEditThatWouldPassTheLimitIsRefusedAndSaid) {
    openNote(QString(990, u'n'));
    QTextCursor cursor = view().textCursor();
    cursor.movePosition(QTextCursor::End);
    view().setTextCursor(cursor);
    editor_test::type(&view(), QStringLiteral("0123456789"));
    advance(5.1);
    ASSERT_EQ(noteOnDisk().size(), 1000);
    const QString full = QString(990, u'n') + QStringLiteral("0123456789");

    editor_test::type(&view(), QStringLiteral("a"));
    EXPECT_TRUE(pane->note().text() == full) << "a key took the note past the limit";
    EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(1001, kLimit))) << "the window did not say why";

    platform.alerts->shown.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    view().paste();
    EXPECT_TRUE(pane->note().text() == full) << "a paste took the note past the limit";
    EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(1006, kLimit))) << "the window did not say why";

    // In place of ten characters, the six fit.
    platform.alerts->shown.clear();
    select(0, 10);
    view().paste();
    EXPECT_EQ(pane->note().length(), 996);
    EXPECT_TRUE(platform.alerts->shown.empty());
    // A deleting key is never weighed, even at the limit.
    editor_test::type(&view(), QStringLiteral("abcd"));
    ASSERT_EQ(pane->note().length(), 1000);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(&view(), &backspace);
    EXPECT_EQ(pane->note().length(), 999);
    EXPECT_TRUE(platform.alerts->shown.empty());

    startAgain();
    EXPECT_EQ(editor->saveFailureBar()->message().toStdString(), "") << "the next start refused the note";
    // The paste's six characters took the first ten's place, and the caret
    // stayed after them.
    EXPECT_EQ(editor->note().text(),
              QStringLiteral("pastedabc") + QString(980, u'n') + QStringLiteral("0123456789"));
}

// Every kind of edit the person makes is weighed by what it puts in, not by
// what the key or the action says it types, and before it is made: at the
// limit, a letter, a line break, a line separator, a tab, bold, italic, an
// indent, a bulleted item, a paste and an input method's text are each
// refused and said without ever reaching the document, the note and its
// file keep what they held, and the keys typed just before it stay.
TEST_F(NoteSizeLimit, EveryKindOfEditThatWouldPassTheLimitIsRefusedAndTheTypingBeforeItStays) {
    for (const EditPastTheLimit& row : editsPastTheLimit()) {
        SCOPED_TRACE(row.name);
        openNote(row.note);
        const QString full = typeToTheLimit(row.note);
        ASSERT_TRUE(pane->note().text() == full) << "the keys before the limit did not go in";
        select(row.from, row.to);
        int changes = 0;
        QObject::connect(view().document(), &QTextDocument::contentsChange, view().document(),
                         [&changes](int, int, int) { ++changes; });

        row.edit();

        EXPECT_EQ(changes, 0) << "the document took the refused edit in before it was weighed";
        // Compared without printing: a failure would print the whole note.
        EXPECT_TRUE(pane->note().text() == full) << "the note became " << pane->note().text().size()
                                                 << " units: " << pane->note().text().left(24).toStdString();
        EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(row.bytes, kLimit)))
            << "the window did not say why";
        EXPECT_EQ(view().textCursor().anchor(), row.from) << "the selection was not kept";
        EXPECT_EQ(view().textCursor().position(), row.to) << "the selection was not kept";
        advance(5.1);
        EXPECT_EQ(editor->saveFailureBar()->message().toStdString(), "") << "the note could not be saved";
        EXPECT_TRUE(noteOnDisk() == full) << "the file holds " << noteOnDisk().size() << " units";
    }
}

// A refused edit changes nothing, the undo history included: after a
// whole-note command is undone, every kind of edit that would take the note
// past the limit is refused with its reason, and the command is still
// offered to redo and redone, and the typing before it to undo and undone.
// An edit that fits goes in, and is undone.
TEST_F(NoteSizeLimit, ARefusedEditLeavesTheUndoAndTheRedoAsTheyWere) {
    for (const EditPastTheLimit& row : editsPastTheLimit()) {
        SCOPED_TRACE(row.name);
        openNote(row.note);
        const QString full = typeToTheLimit(row.note);
        ASSERT_NO_FATAL_FAILURE(uppercaseAndUndo(full));
        select(row.from, row.to);

        row.edit();

        EXPECT_TRUE(pane->note().text() == full) << "the note became " << pane->note().text().size()
                                                 << " units: " << pane->note().text().left(24).toStdString();
        EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(row.bytes, kLimit)))
            << "the window did not say why";
        EXPECT_TRUE(pane->note().isUndoAvailable()) << "undo is no longer offered";
        EXPECT_TRUE(pane->note().isRedoAvailable()) << "redo is no longer offered";
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString())();
        EXPECT_TRUE(pane->note().text() == full.toUpper()) << "the redo did not bring the command back";
        key(Qt::Key_Z, Qt::ControlModifier, QString())();
        EXPECT_TRUE(pane->note().text() == full) << "the undo did not take the command back";
        for (int undone = 0; undone < 2 && pane->note().isUndoAvailable(); ++undone) {
            key(Qt::Key_Z, Qt::ControlModifier, QString())();
        }
        EXPECT_TRUE(pane->note().text() == row.note) << "the undo did not take the typing back";
    }

    const QString note = QStringLiteral("alpha beta\n") + QString(987, u'n');
    openNote(note);
    const QString full = typeToTheLimit(note);
    ASSERT_NO_FATAL_FAILURE(uppercaseAndUndo(full));
    select(0, 1);
    editor_test::type(&view(), QStringLiteral("b"));
    EXPECT_TRUE(pane->note().text() == u'b' + full.mid(1)) << "a letter in place of another did not go in";
    EXPECT_TRUE(platform.alerts->shown.empty());
    key(Qt::Key_Z, Qt::ControlModifier, QString())();
    EXPECT_TRUE(pane->note().text() == full) << "the undo did not take the letter back";
    EXPECT_TRUE(pane->note().isRedoAvailable()) << "the letter is not offered to redo";
}

// A refused paste holds nothing: three pastes of a text larger than the
// note may hold, into a note of two bytes, leave resident memory where it
// was, short of even one copy of the pasted text (the clipboard's own, made
// before, aside).
TEST_F(NoteSizeLimit, RefusedLargePastesHoldNoMemory) {
    openNote(QStringLiteral("ab"));
    constexpr std::uint64_t kLargest = 8'000'000;
    pane->note().largestText = kLargest;
    const QString line = QString(79, u'p') + u'\n';
    const QString pasted = line.repeated(qsizetype(kLargest / 80) + 1);
    QGuiApplication::clipboard()->setText(pasted);
    platform.alerts->shown.clear();
    ASSERT_TRUE(support::resetPeakMemory());
    const std::uint64_t before = support::peakMemory();

    for (int paste = 0; paste < 3; ++paste) {
        view().paste();
    }

    const std::uint64_t grown = support::peakMemory() - before;
    EXPECT_TRUE(pane->note().text() == QStringLiteral("ab"));
    EXPECT_TRUE(anAlertSays(scrivloom::oversizeChangeRefusal(kLargest + 82, kLargest)))
        << "the window did not say why";
    EXPECT_LT(grown, std::uint64_t(pasted.size()) * sizeof(QChar))
        << "three refused pastes of " << pasted.size() << " units grew resident memory by " << grown
        << " bytes";
}

// An edit that does not make a note past the limit larger goes in: a note
// that holds more than its limit allows (a smaller limit than the one it was
// written under) is cut down by every deleting key, and by a paste shorter
// than what it replaces, without a word.
TEST_F(NoteSizeLimit, AnEditThatDoesNotGrowANoteAlreadyPastTheLimitGoesIn) {
    const QString note = QStringLiteral("one two three\n    four\n") + QString(977, u'n');
    const struct {
        const char* name;
        int from;
        int to;
        std::function<void()> edit;
        QString result;
    } rows[] = {
        {"Backspace", 3, 3, key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")),
         QStringLiteral("on two three\n    four\n")},
        {"Delete", 3, 3, key(Qt::Key_Delete, Qt::NoModifier, QString()),
         QStringLiteral("onetwo three\n    four\n")},
        {"Control with Backspace", 7, 7, key(Qt::Key_Backspace, Qt::ControlModifier, QString()),
         QStringLiteral("one  three\n    four\n")},
        {"Backspace over a line break", 14, 14, key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")),
         QStringLiteral("one two three    four\n")},
        {"a cut", 0, 4, [this] { view().cut(); }, QStringLiteral("two three\n    four\n")},
        {"a paste in place of a longer selection", 0, 7,
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("1 2"));
             view().paste();
         },
         QStringLiteral("1 2 three\n    four\n")},
        {"an outdent", 16, 16, [this] { delegate.perform("outdentLine:"); },
         QStringLiteral("one two three\nfour\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openNote(note);
        pane->note().largestText = 900;
        select(row.from, row.to);

        row.edit();

        const QString text = pane->note().text();
        EXPECT_TRUE(text == row.result + QString(977, u'n'))
            << "the note begins " << text.left(24).toStdString();
        EXPECT_TRUE(platform.alerts->shown.empty())
            << platform.alerts->shown.front().alert.messageText.toStdString();
    }
}

}  // namespace
