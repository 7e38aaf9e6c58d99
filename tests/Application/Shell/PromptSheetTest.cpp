/*
 * Drives input sheets through the delegate and checks what reaches each prompt's didOK callback.
 * Most tests begin a sheet from a controller, find the single InputSheet on the editor's host
 * window, type into it with synthesized key events, press OK and then end the sheet. The last two
 * reach a prompt through a named command instead. The password test then searches the settings
 * files, the command history and the captured log for the typed password.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Application/Commands/CommandHistory.h"
#include "Application/Shell/InputSheet.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/CapturingLogSink.h"

namespace {

using scrivloom::InputSheet;
using scrivloom::InputWindowController;
using scrivloom::LargeInputWindowController;

// Sends a press and then a release for each character. Qt key codes for letters equal their
// upper-case code, so 'a' goes as Qt::Key_A with text "a". A line feed goes as Key_Return with
// text "\r", the way a real Return key arrives.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        const bool newline = character == u'\n';
        const int key = newline ? int(Qt::Key_Return) : int(character.toUpper().unicode());
        const QString sent = newline ? QStringLiteral("\r") : QString(character);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, sent);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, sent);
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Every file below `folder` that holds `secret`.
QStringList filesHolding(const QString& folder, const QByteArray& secret) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped. The match is on raw bytes, so the secret must
        // be encoded the way the file would store it.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) {
            found.append(file.fileName());
        }
    }
    return found;
}

class PromptSheetTest : public shelltest::ShellFixture {
protected:
    InputSheet* shownSheet() {
        const auto sheets = editor.hostWindow()->findChildren<InputSheet*>();
        // Zero sheets and more than one sheet both give nullptr, so a leftover sheet from an
        // earlier prompt fails the caller's ASSERT_NE.
        return sheets.size() == 1 ? sheets.front() : nullptr;
    }
};

TEST_F(PromptSheetTest, AMultiLineSheetHandsOverLineBreaksAsTyped) {
    auto prompt = std::make_shared<LargeInputWindowController>();
    prompt->title = QStringLiteral("Enter text:");
    prompt->defaultInput = QStringLiteral("first");
    std::optional<QString> answer;
    // answer stays nullopt unless didOK is called, so the later comparison also proves that OK
    // reached the callback.
    prompt->didOK = [&answer](std::optional<QString> input) { answer = input; };
    ASSERT_TRUE(delegate->beginSheet(prompt));
    InputSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    auto* textView = sheet->findChild<QPlainTextEdit*>();
    ASSERT_NE(textView, nullptr);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(textView->toPlainText(), QStringLiteral("first"));
    textView->moveCursor(QTextCursor::End);
    // Typed at the end of the text, both line breaks must arrive as text: "first" becomes
    // "first\nsecond\n".
    typeInto(textView, QStringLiteral("\nsecond\n"));
    EXPECT_TRUE(sheet->isVisible()) << "Return in the text view is a line break, not OK";
    sheet->pressOK();
    EXPECT_EQ(answer, QStringLiteral("first\nsecond\n"));
    delegate->endSheet(prompt);
}

TEST_F(PromptSheetTest, TypingIntoAOneLineSheetReplacesTheOfferedAnswer) {
    auto prompt = std::make_shared<InputWindowController>();
    prompt->title = QStringLiteral("Wrap lines at:");
    prompt->defaultInput = QStringLiteral("80");
    std::optional<QString> answer;
    prompt->didOK = [&answer](std::optional<QString> input) { answer = input; };
    ASSERT_TRUE(delegate->beginSheet(prompt));
    InputSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    auto* field = sheet->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The offered "80" is expected to be replaced, not added to; an answer of "8020" would fail.
    typeInto(field, QStringLiteral("20"));
    sheet->pressOK();
    EXPECT_EQ(answer, QStringLiteral("20"));
    delegate->endSheet(prompt);
}

TEST_F(PromptSheetTest, APromptWithoutTitleShowsNoLabelAndAnEmptyAnswerReachesOK) {
    auto prompt = std::make_shared<InputWindowController>();
    std::optional<QString> answer;
    prompt->didOK = [&answer](std::optional<QString> input) { answer = input; };
    ASSERT_TRUE(delegate->beginSheet(prompt));
    InputSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        EXPECT_TRUE(label->text().isEmpty());
    }
    EXPECT_TRUE(sheet->input().isEmpty());
    sheet->pressOK();
    // The answer must be an engaged optional holding an empty string, since nullopt would mean
    // didOK was never called.
    EXPECT_EQ(answer, QString());
    delegate->endSheet(prompt);
}

TEST_F(PromptSheetTest, WithoutAnEditorWindowAPromptingCommandFailsAtOnce) {
    editor.inWindow = false;
    editor.setText(QStringLiteral("a\nb"));
    ASSERT_TRUE(delegate->perform("KeepLinesContaining:"));
    // runUntil's result is not checked here; the next line asserts the run really ended. The note
    // must stay as it was, because no prompt could be shown.
    platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); });
    EXPECT_FALSE(delegate->runner().isRunPending());
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
}

TEST_F(PromptSheetTest, AMaskedPasswordIsKeptNowhere) {
    const QString password = QStringLiteral("Zq7-tangerine-Vault");
    support::CapturingLogSink log;
    editor.setText(QStringLiteral("the secret note"));
    ASSERT_TRUE(delegate->perform("EncryptAES:"));
    // Runs queued main-thread work so the command's prompt sheet is shown before the test looks
    // for it.
    platform::Dispatch::drainMain();
    InputSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    auto* field = sheet->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->text().isEmpty()) << "a password prompt starts empty";
    typeInto(field, password);
    // The field's shown text is masked, so the password must not appear in it even though text()
    // holds it.
    EXPECT_FALSE(field->displayText().contains(password));
    sheet->pressOK();
    platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); });
    ASSERT_NE(editor.string(), QStringLiteral("the secret note")) << "the note was encrypted";

    // The password is searched as UTF-8 bytes, to match how it would be written to a file.
    const QByteArray secret = password.toUtf8();
    const QString settingsFolder =
        QString::fromStdString(platform::UserDefaults::standard().file().parent_path().string());
    EXPECT_EQ(filesHolding(settingsFolder, secret), QStringList());
    for (const auto& entry : scrivloom::commandHistory()) {
        EXPECT_FALSE(entry.name.contains(password));
        EXPECT_FALSE(entry.text.value_or(QString()).contains(password)) << entry.name.toStdString();
    }
    EXPECT_TRUE(log.containing(password.toStdString()).empty());
    // Sheets may remain as children of the host window, but none may still be visible.
    for (const InputSheet* left : editor.hostWindow()->findChildren<InputSheet*>()) {
        EXPECT_FALSE(left->isVisible()) << "the sheet is ended after OK";
    }
}

}  // namespace
