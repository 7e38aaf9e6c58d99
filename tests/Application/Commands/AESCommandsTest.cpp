/*
 * Tests for the password cipher and the Encrypt and Decrypt commands. The cipher is checked
 * against the real openssl command-line tool in both directions. Given the salt taken from the
 * tool's own output, the armour must match the tool's byte for byte, and each side must decrypt
 * what the other wrote. Other tests cover the armour layout and refusals of wrong passwords and of
 * damaged or non-text input. The command tests check a masked password sheet and a password that
 * shows in no process, settings file or history entry.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Application/Commands/AESCommands.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Transforms/PasswordCipher.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/ResultText.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scrivloom;
using commandcases::q;

// The tool is run from this fixed path, so these tests need it installed there.
const char* const kOpenssl = "/usr/bin/openssl";

// The real command-line tool, given the password through a 0600 file so that
// the password shows in no process's argument list, not even the test's.
class OpensslTool {
public:
    // The password file lives in the tool's own temporary folder, which lasts as long as the tool
    // object.
    explicit OpensslTool(const QByteArray& password) : passwordFile_(dir_ / "password") {
        const int fd = ::open(passwordFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        // The tool reads the first line of the file, so an empty password
        // still needs its line.
        const QByteArray line = password + '\n';
        // The whole line must be written, or the tool would read a shortened password.
        EXPECT_EQ(::write(fd, line.constData(), static_cast<size_t>(line.size())), line.size());
        ::close(fd);
    }

    struct Result {
        int status = -1;
        QByteArray output;
    };

    // Runs AES-128-CBC with base64 armour, feeding the input on standard input. A status of -1
    // means the tool did not exit normally, which sets it apart from any exit code.
    Result run(bool encrypt, const QByteArray& input) const {
        QProcess process;
        QStringList arguments{QStringLiteral("enc"),
                              encrypt ? QStringLiteral("-e") : QStringLiteral("-d"),
                              QStringLiteral("-aes-128-cbc"),
                              QStringLiteral("-base64"),
                              QStringLiteral("-pass"),
                              QStringLiteral("file:") + QString::fromStdString(passwordFile_.string())};
        process.start(QString::fromUtf8(kOpenssl), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Closing the write channel gives the tool its end of input. Without it the tool keeps
        // waiting until the 30-second limit runs out.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput()};
    }

private:
    support::TempDir dir_;
    std::filesystem::path passwordFile_;
};

// The armour decodes to an 8-byte header followed by the 8-byte salt, so bytes 8 to 15 are copied.
// Armour too short for both yields an all-zero salt and a failed expectation.
PasswordSalt saltOf(const QByteArray& armour) {
    const auto bytes = platform::Base64::decode(std::string_view(armour.constData(), armour.size()));
    PasswordSalt salt{};
    EXPECT_TRUE(bytes && bytes->size() >= 16);
    if (bytes && bytes->size() >= 16) {
        std::copy(bytes->begin() + 8, bytes->begin() + 16, salt.begin());
    }
    return salt;
}

// A plaintext long enough for several lines of armour, with text beyond ASCII.
QByteArray longPlaintext() {
    QByteArray text;
    for (int i = 0; i < 20; ++i) {
        // Each line mixes two-, three- and four-byte UTF-8. Twenty lines make the armour span
        // several 64-character lines.
        text += "Line " + QByteArray::number(i) + ": Grüße ✓ \xF0\x9F\x98\x80\n";
    }
    return text;
}

TEST(PasswordCipher, WritesExactlyWhatTheCommandLineToolWritesForTheSameSalt) {
    const QByteArray password = "correct horse battery staple";
    const OpensslTool tool(password);
    for (const QByteArray& plaintext :
         {QByteArray(), QByteArray("a"), QByteArray(16, 'x'), longPlaintext()}) {
        const auto theirs = tool.run(true, plaintext);
        ASSERT_EQ(theirs.status, 0);
        ASSERT_TRUE(theirs.output.endsWith('\n'));
        // Reusing the tool's salt makes this encryption repeat the tool's, so the two outputs can
        // be compared.
        const auto ours = encryptWithPassword(plaintext, password, saltOf(theirs.output));
        ASSERT_TRUE(ours.has_value());
        // The tool ends its output with a line break; the command trims it.
        EXPECT_EQ(*ours, theirs.output.chopped(1)) << plaintext.size() << " bytes";
    }
}

TEST(PasswordCipher, ArmourHasLinesOfSixtyFourCharactersAndNoFinalBreak) {
    const auto armour = encryptWithPassword(longPlaintext(), "pw");
    ASSERT_TRUE(armour.has_value());
    const QList<QByteArray> lines = armour->split('\n');
    ASSERT_GT(lines.size(), 2);
    // Every line but the last is exactly 64 characters, and the last is non-empty.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 64);
    }
    EXPECT_GT(lines.back().size(), 0);
    EXPECT_TRUE(armour->startsWith("U2FsdGVkX1"));  // "Salted__"
}

TEST(PasswordCipher, RandomSaltsMakeEachEncryptionDifferent) {
    const auto first = encryptWithPassword("same text", "pw");
    const auto second = encryptWithPassword("same text", "pw");
    ASSERT_TRUE(first && second);
    // Same text and password differ only through the random salt, and both still decrypt.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(decryptWithPassword(*first, "pw"), QByteArray("same text"));
    EXPECT_EQ(decryptWithPassword(*second, "pw"), QByteArray("same text"));
}

TEST(PasswordCipher, RefusesWrongPasswordsAndDamagedArmour) {
    // A wrong key still leaves valid padding about once in 256 salts, and the
    // armour has nothing else to tell it by, so the salt is fixed: one whose
    // wrong-password and changed-salt decryptions end in bad padding.
    const PasswordSalt salt{0x5c, 0x13, 0xa7, 0x42, 0x0e, 0xd9, 0x61, 0xb8};
    const QByteArray armour = *encryptWithPassword(longPlaintext(), "right", salt);
    // The right password must still work with this salt before the refusals below mean anything.
    EXPECT_EQ(decryptWithPassword(armour, "right"), longPlaintext());
    EXPECT_EQ(decryptWithPassword(armour, "wrong"), std::nullopt);
    EXPECT_EQ(decryptWithPassword(armour.left(armour.size() - 4), "right"), std::nullopt);  // cut short
    QByteArray flipped = armour;
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';  // a changed salt derives another key
    EXPECT_EQ(decryptWithPassword(flipped, "right"), std::nullopt);
    EXPECT_EQ(decryptWithPassword("not base64 at all!", "right"), std::nullopt);
    EXPECT_EQ(decryptWithPassword("aGAbgF4es86wnFIjqIGktA9uv62pgIU=", "right"),
              std::nullopt);  // no salt header
    // Empty armour is refused rather than decrypting to empty text.
    EXPECT_EQ(decryptWithPassword("", "right"), std::nullopt);
}

TEST(PasswordCipher, ReadsArmourWithOtherLineBreaksAndSurroundingSpace) {
    const QByteArray armour = *encryptWithPassword(longPlaintext(), "pw");
    QByteArray reflowed = "\n  " + armour;
    // CRLF breaks, leading spaces, an extra break inside a line and trailing space must all be
    // ignored.
    reflowed.replace('\n', "\r\n");
    reflowed.insert(30, "\n");
    EXPECT_EQ(decryptWithPassword(reflowed + " \n", "pw"), longPlaintext());
}

TEST(PasswordCipher, HandlesEmptyAndUnicodePasswords) {
    // An empty password, non-ASCII bytes and a 200-byte password must each round-trip.
    for (const QByteArray& password : {QByteArray(), QByteArray("pässwörd ✓"), QByteArray(200, 'p')}) {
        const auto armour = encryptWithPassword("secret", password);
        ASSERT_TRUE(armour.has_value());
        EXPECT_EQ(decryptWithPassword(*armour, password), QByteArray("secret"));
    }
}

TEST(AESText, CommandTextAndTheCommandLineToolUnderstandEachOther) {
    const QString text = QString::fromUtf8(longPlaintext());
    // The empty password derives its key from the salt alone, as the tool does.
    for (const QString& password : {q("p@ss wörd"), QString(), q("")}) {
        // A null QString and an empty one must both act as the empty password.
        const OpensslTool tool(password.toUtf8());

        const auto encrypted = encryptedText(text, password);
        ASSERT_TRUE(encrypted.has_value());
        const auto decryptedByTool = tool.run(false, encrypted->toUtf8());
        EXPECT_EQ(decryptedByTool.status, 0) << password.toStdString();
        EXPECT_EQ(QString::fromUtf8(decryptedByTool.output), text);

        const auto encryptedByTool = tool.run(true, text.toUtf8());
        ASSERT_EQ(encryptedByTool.status, 0);
        // The command trims white space and newlines from both ends of the result.
        EXPECT_EQ(decryptedText(QString::fromUtf8(encryptedByTool.output), password), text.trimmed())
            << password.toStdString();
    }
}

TEST(AESText, DecryptionTrimsTheEndsAndRefusesWhatIsNotText) {
    // Spaces, tabs and newlines at both ends of the decrypted text are stripped.
    EXPECT_EQ(decryptedText(*encryptedText(q("  \n hello \t\n"), q("pw")), q("pw")), q("hello"));
    EXPECT_EQ(decryptedText(*encryptedText(q("hello"), q("pw")), q("other")), std::nullopt);
    // These bytes are not valid UTF-8, so the decrypted result is refused as text even with the
    // right password.
    const QByteArray binary = *encryptWithPassword(QByteArray("\xFF\xFE\x00\x01", 4), "pw");
    EXPECT_EQ(decryptedText(QString::fromLatin1(binary), q("pw")), std::nullopt);
    // Text that is not armour at all is refused.
    EXPECT_EQ(decryptedText(q("Grüße"), q("pw")), std::nullopt);
}

TEST(AESText, TextWithoutAUtf8FormIsNotEncrypted) {
    // Encrypted as "a?b" it could never decrypt to what it was.
    EXPECT_EQ(encryptedText(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), q("pw")),
              std::nullopt);
    EXPECT_EQ(encryptedText(QString(QChar(0xDFFF)), q("pw")), std::nullopt);
    // A proper surrogate pair does have a UTF-8 form and must round-trip.
    const QString pair = QStringLiteral("a\U0001F600b");
    EXPECT_EQ(decryptedText(*encryptedText(pair, q("pw")), q("pw")), pair);
}

TEST(AESText, RandomInputNeverDecrypts) {
    // A fixed seed keeps the inputs the same on every run. Lengths go from 0, an empty input, to
    // 597 UTF-16 units.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    for (int round = 0; round < 200; ++round) {
        QString input;
        for (int i = 0; i < round * 3; ++i) {
            input += QChar(static_cast<char16_t>(unit(random)));
        }
        EXPECT_EQ(decryptedText(input, q("pw")), std::nullopt);
    }
}

// True when the command line or environment of any running process holds `secret`.
bool anyProcessShows(const QByteArray& secret) {
    // Folders named only by digits are processes. A file that cannot be read gives empty contents
    // and matches nothing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        for (const char* file : {"cmdline", "environ"}) {
            std::ifstream in(entry.path() / file, std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            if (contents.find(secret.toStdString()) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

class AESCommandRuns : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(AESCommandRuns, EncryptAsksForThePasswordMaskedAndNeverShowsOrStoresIt) {
    // The process id makes the password unlikely to appear anywhere by chance, so any match means
    // it leaked.
    const QByteArray password = "Unguessable-" + QByteArray::number(::getpid()) + "-Secret";
    support::FakeShell shell;
    ZEncryptAES command;
    EXPECT_EQ(command.name(), QStringLiteral("Encrypt"));
    command.text = q("  Dear diary ✓\n");
    // The run pauses at the sheet and reports nothing until the sheet is answered.
    support::PendingRun run(command);
    ASSERT_EQ(shell.sheets().size(), 1u);
    EXPECT_EQ(shell.lastSheet()->title, QStringLiteral("Enter encryption password:"));
    EXPECT_EQ(shell.lastSheet()->defaultInput, QString());
    EXPECT_TRUE(shell.lastSheet()->isSecure);
    EXPECT_EQ(run.result().calls, 0);

    shell.answerOK(QString::fromUtf8(password));
    bool shown = false;
    // Processes are scanned on every loop turn while the run is in flight, since a helper would
    // only show the password while it runs.
    platform::MainLoop::runUntil([&] {
        shown = shown || anyProcessShows(password);
        return run.result().calls > 0;
    });
    const auto result = run.wait();
    EXPECT_FALSE(shown);
    EXPECT_EQ(result.calls, 1);
    ASSERT_TRUE(result.success);
    ASSERT_TRUE(result.text.has_value());
    // The armour carries no final newline, and decryption trims the plaintext's surrounding spaces
    // and newline.
    EXPECT_FALSE(result.text->endsWith(u'\n'));
    EXPECT_EQ(decryptedText(*result.text, QString::fromUtf8(password)), q("Dear diary ✓"));

    const auto& settings = platform::UserDefaults::standard().file();
    // When nothing was ever stored there is no settings file, and so nothing to search.
    if (std::filesystem::exists(settings)) {
        EXPECT_EQ(support::readFile(settings).find(password.toStdString()), std::string::npos);
    }
    for (const auto& entry : commandHistory()) {
        EXPECT_FALSE(entry.text && entry.text->contains(QString::fromUtf8(password)));
    }
}

TEST_F(AESCommandRuns, DecryptGivesBackTheTextAndFailsOnAWrongPassword) {
    const QString encrypted = *encryptedText(q("plain text"), q("pw"));
    for (const auto& [answer, expected] :
         {std::pair<const char*, const char*>{"pw", "plain text"}, {"wrong", nullptr}}) {
        support::FakeShell shell;
        ZDecryptAES command;
        EXPECT_EQ(command.name(), QStringLiteral("Decrypt"));
        command.text = encrypted;
        support::PendingRun run(command);
        ASSERT_EQ(shell.sheets().size(), 1u);
        EXPECT_EQ(shell.lastSheet()->title, QStringLiteral("Enter decryption password:"));
        EXPECT_TRUE(shell.lastSheet()->isSecure);
        shell.answerOK(answer);
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.success, expected != nullptr) << answer;
        EXPECT_EQ(result.text, expected ? std::optional<QString>(q(expected)) : std::nullopt);
    }
}

TEST_F(AESCommandRuns, DecryptOfDamagedInputFails) {
    support::FakeShell shell;
    ZDecryptAES command;
    // Text that was never encrypted fails only after the password is given, with no text.
    command.text = q("this was never encrypted");
    support::PendingRun run(command);
    shell.answerOK("pw");
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

TEST_F(AESCommandRuns, CancelCallsTheRunOff) {
    support::FakeShell shell;
    ZEncryptAES command;
    commandcases::expectCancelledRun(shell, command, q("text"));
}

TEST_F(AESCommandRuns, WithoutAWindowNothingIsShownAndTheRunEndsAsCancelled) {
    support::FakeShell shell;
    shell.editor().setHasWindow(false);
    ZDecryptAES command;
    commandcases::expectNoSheetEndsAsCancelled(shell, command, q("text"));
}

}  // namespace
