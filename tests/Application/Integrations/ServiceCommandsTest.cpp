/*
 * Checks the command that pipes a note's text through a declared external filter, and the snapshot
 * command. SetUp installs a fixed list of ServiceDeclaration entries in the shared HaHaServices
 * registry. Each test then runs ZRunThirdPartyService through support::runCommand with a title and
 * a text. It checks the CommandResult's call count, success and text, and whatever reached the
 * test's own standard error. TearDown empties the registry and resets command state, so one test's
 * filters and history do not leak into the next. Image answers are followed through the FakeShell
 * editor's recognized list and then into the installed text recognizer.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QUuid>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "Application/Integrations/HaHaServices.h"
#include "Application/Integrations/InstalledEngines.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/DrawnText.h"
#include "tests/support/FakeShell.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::HaHaServices;
using scrivloom::ServiceDeclaration;
using scrivloom::ZRunThirdPartyService;

// Builds a declaration with only the fields these tests vary; every other field stays default
// constructed, so a test that needs a declared image type sets returnType on the returned value
// afterwards.
ServiceDeclaration filter(const QString& title, const QString& program, QStringList arguments = {},
                          std::chrono::milliseconds timeLimit = ServiceDeclaration::kDefaultTimeLimit) {
    ServiceDeclaration declaration;
    declaration.title = title;
    declaration.program = program;
    declaration.arguments = std::move(arguments);
    declaration.timeLimit = timeLimit;
    return declaration;
}

class RunThirdPartyService : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets before filters are installed, so the history and run counts start empty for each
        // test.
        support::resetCommandState();
        // The rev and tac titles share the run name "Reverse Each Line", so picking by full title
        // and by run name can be told apart. "Never Ends" sleeps far past its 200 ms limit, so
        // only the limit can end it. "Endless" gets five minutes, so the output cap rather than
        // the clock stops yes. "Relative" names a path with a slash but no leading one.
        HaHaServices::shared().setServices({
            filter(QStringLiteral("Reverse Each Line (rev)"), QStringLiteral("rev")),
            filter(QStringLiteral("Reverse Each Line (tac)"), QStringLiteral("tac")),
            filter(
                QStringLiteral("Fail Loudly"), QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("echo 'bad input here' >&2; echo more >&2; exit 3")}),
            filter(QStringLiteral("Never Ends"), QStringLiteral("/bin/sleep"), {QStringLiteral("600")},
                   std::chrono::milliseconds(200)),
            filter(QStringLiteral("Flood"), QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("head -c 4194304 /dev/zero | tr '\\0' x >&2; tr a-z A-Z")}),
            filter(QStringLiteral("Binary"), QStringLiteral("/usr/bin/printf"),
                   {QStringLiteral("\\377\\376")}),
            filter(QStringLiteral("Nowhere"), QStringLiteral("no-such-program-on-any-path")),
            filter(QStringLiteral("Relative"), QStringLiteral("bin/cat")),
            filter(QStringLiteral("Silent"), QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("cat >/dev/null")}),
            filter(QStringLiteral("Endless"), QStringLiteral("yes"), {}, std::chrono::minutes(5)),
        });
    }
    void TearDown() override {
        // Leaves the shared registry empty so later suites never see these filters.
        HaHaServices::shared().setServices({});
        support::resetCommandState();
    }

    // Runs the filter listed as `title`, capturing what the run told on
    // standard error. A filter may write what a note may hold before it is
    // ended, which takes seconds on a busy machine.
    support::CommandResult run(const std::optional<QString>& title, const QString& text) {
        ZRunThirdPartyService command;
        command.thirdPartyServiceName = title;
        command.text = text;
        // Standard error is captured around the whole run, so anything the command or a filter
        // leaks onto the test process's stderr shows up in told; every test expects it empty.
        testing::internal::CaptureStderr();
        const support::CommandResult result = support::runCommand(command, 60.0);
        told = testing::internal::GetCapturedStderr();
        return result;
    }

    // Gives commands a shell and editor to report to; the image tests read what was handed to
    // shell.editor().recognized.
    support::FakeShell shell;
    // Standard error captured during the latest call to run.
    std::string told;
};

TEST_F(RunThirdPartyService, TheFilterFoundByThePaletteTitleGivesItsOutputOrLeavesTheTextWhenItWritesNone) {
    // A filter that only acts on the text (speaks it, prints it) writes nothing back.
    // Two filters whose titles share a run name each run when picked; a title
    // that no filter carries runs the first filter of its run name.
    const struct {
        const char16_t* title;
        const char16_t* input;
        const char16_t* output;
    } rows[] = {
        {u"Reverse Each Line (rev)", u"abc\nhello", u"cba\nolleh"},
        {u"Reverse Each Line (tac)", u"a\nb\n", u"b\na\n"},
        {u"Reverse Each Line (as once listed)", u"ab", u"ba"},
        {u"Silent", u"my whole note", u"my whole note"},
    };
    // The third title is on no filter, so its run name picks the first filter listed under
    // "Reverse Each Line". That is rev, which turns "ab" into "ba"; tac would leave a single line
    // as it was.
    for (const auto& row : rows) {
        const auto result = run(QString::fromUtf16(row.title), QString::fromUtf16(row.input));
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        // Silent reads its input and writes nothing, so the expected result is the input unchanged
        // rather than an empty string.
        EXPECT_EQ(result.text, QString::fromUtf16(row.output));
        EXPECT_EQ(told, "");
    }
}

TEST_F(RunThirdPartyService, TheRunIsCountedUnderTheTitleAndRecordedUnderTheCommandsName) {
    // The use count key is built from the full palette title, while the history entry carries the
    // command's fixed name, not the filter's.
    const std::string key = "command_run_Reverse Each Line (rev)";
    // Removed first so the expected count of 1 holds whatever earlier runs left in the user
    // defaults.
    platform::UserDefaults::standard().removeObject(key);
    run(QStringLiteral("Reverse Each Line (rev)"), QStringLiteral("x"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(key), 1);
    ASSERT_FALSE(scrivloom::commandHistory().empty());
    EXPECT_EQ(scrivloom::commandHistory().back().name, QStringLiteral("Run Third Party Service"));
}

// The person is told why in the run's failure, not on a terminal nobody
// at the window reads.
TEST_F(RunThirdPartyService, EveryFailureEndsTheRunWithTheSentenceThatSaysWhy) {
    // Each row pairs a filter with a fragment of its failure sentence. For example, Fail Loudly's
    // exit status 3 and its first stderr line, and Never Ends's 0.2 s from its 200 ms limit.
    // "Unknown (x)" is cut to its run name "Unknown", which no filter carries.
    const struct {
        std::optional<QString> title;
        const char* told;
    } rows[] = {
        {QStringLiteral("Fail Loudly"), "ended with status 3: bad input here"},
        {QStringLiteral("Never Ends"), "was ended after 0.2 s, the longest it may run"},
        {QStringLiteral("Endless"), "wrote more than the 100 MB a note may hold"},
        {QStringLiteral("Binary"), "something other than UTF-8 text"},
        {QStringLiteral("Nowhere"), "which is not there"},
        {QStringLiteral("Relative"), "which is not there"},
        {QStringLiteral("Unknown (x)"), "\"Unknown\" is not offered by any program"},
    };
    for (const auto& row : rows) {
        const auto result = run(row.title, QStringLiteral("input"));
        EXPECT_EQ(result.calls, 1) << row.told;
        EXPECT_FALSE(result.success) << row.told;
        ASSERT_TRUE(result.text) << row.told;
        // Every failure sentence opens the same way, naming the service in quotes.
        EXPECT_TRUE(result.text->startsWith(QStringLiteral("The service \""))) << result.text->toStdString();
        EXPECT_TRUE(result.text->contains(QString::fromUtf8(row.told))) << result.text->toStdString();
        // Even Fail Loudly's two stderr lines appear only in the result text, never on the test's
        // standard error.
        EXPECT_EQ(told, "");
    }
}

// The Flood filter writes a large amount to its stderr before it reads its input, so the run
// completes only if that stream is read as well. The upper-cased text shows that the input still
// arrived and the output came back.
TEST_F(RunThirdPartyService, AFloodOfStandardErrorNeitherStallsTheFilterNorReachesOurs) {
    const auto result = run(QStringLiteral("Flood"), QStringLiteral("quiet please"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("QUIET PLEASE"));
    EXPECT_EQ(told, "");
}

// With no title the command still completes once, but with neither text nor a failure sentence.
TEST_F(RunThirdPartyService, WithoutAServiceNameNothingRunsAndNothingIsTold) {
    const auto result = run(std::nullopt, QStringLiteral("input"));
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.text);
    EXPECT_EQ(told, "");
}

// A filter that draws the text answers with an image; the image's text is
// recognised, with the real engine, from the JPEG the run leaves.
TEST_F(RunThirdPartyService, AnImageAnsweredByAFilterIsRecognisedFromAJpegInTheTemporaryFolder) {
    support::TempDir folder;
    // The same drawn picture is saved as a PNG file and, through an in-memory buffer, as a BMP
    // file, so the two answers differ only in format.
    const QImage drawn = support::drawText(QStringLiteral("HELLO WORLD 2026")).image;
    const QString png = QString::fromStdString((folder / "drawn.png").string());
    ASSERT_TRUE(drawn.save(png, "PNG"));
    QByteArray bmp;
    QBuffer bmpBuffer(&bmp);
    ASSERT_TRUE(bmpBuffer.open(QIODevice::WriteOnly) && drawn.save(&bmpBuffer, "BMP"));
    support::writeFile(folder / "drawn.bmp", bmp.toStdString());
    // Reads the text as a filter must, then answers with the file it names.
    const auto answering = [&folder](const char* file) {
        // The image path follows the -c script and becomes the shell's $0, so the script itself
        // needs no path quoted inside it.
        return filter(QStringLiteral("Draw (%1)").arg(QLatin1String(file)), QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("cat >/dev/null; cat \"$0\""),
                       QString::fromStdString((folder / file).string())});
    };
    // Only the BMP declaration names its type; the PNG one has no returnType, so the pair covers
    // an image recognised with and without a declared type.
    ServiceDeclaration declaredBmp = answering("drawn.bmp");
    declaredBmp.returnType = QStringLiteral("image/bmp");
    HaHaServices::shared().setServices({answering("drawn.png"), declaredBmp});

    for (const QString& title : {QStringLiteral("Draw (drawn.png)"), QStringLiteral("Draw (drawn.bmp)")}) {
        // Cleared for each title so the size check counts only this run's hand-off.
        shell.editor().recognized.clear();
        const support::CommandResult result = run(title, QStringLiteral("the note"));
        EXPECT_EQ(result.calls, 1) << title.toStdString();
        EXPECT_TRUE(result.success) << title.toStdString();
        EXPECT_EQ(result.text, QStringLiteral("the note")) << "the run leaves the text as it was";
        ASSERT_EQ(shell.editor().recognized.size(), 1u) << title.toStdString();

        const QString jpeg = shell.editor().recognized[0].toLocalFile();
        const QFileInfo written(jpeg);
        // The JPEG must land directly in the system temporary folder, named by a UUID with a jpg
        // suffix.
        EXPECT_EQ(written.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(written.suffix(), QStringLiteral("jpg"));
        EXPECT_FALSE(QUuid::fromString(written.completeBaseName()).isNull()) << jpeg.toStdString();
        QFile file(jpeg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << jpeg.toStdString();
        QByteArray expected;
        QBuffer expectedBuffer(&expected);
        // The expected bytes come from re-encoding the PNG at quality 85, so the BMP answer must
        // decode to the same pixels and be written with the same settings to match byte for byte.
        ASSERT_TRUE(expectedBuffer.open(QIODevice::WriteOnly) &&
                    QImage(png).save(&expectedBuffer, "JPEG", 85));
        EXPECT_TRUE(file.readAll() == expected) << "a JPEG of quality 85 of the image answered";

        std::optional<QString> text;
        // Runs the installed recognizer on the written JPEG; a failed recognition records
        // "(nothing)" so the wait below still ends.
        scrivloom::installedRecognitionEngines().textRecognizer->recognizeText(
            jpeg, [&text](std::optional<QString> recognised, auto, const QString&) {
                text = recognised.value_or(QStringLiteral("(nothing)"));
            });
        // The recognizer answers through its callback, so the main loop is run until text is set
        // or 60 passes.
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return text.has_value(); }, 60));
        EXPECT_EQ(text, QStringLiteral("HELLO WORLD 2026 ")) << title.toStdString();
        // Removed by hand because it sits in the shared temporary folder, not in folder.
        QFile::remove(jpeg);
    }
}

TEST_F(RunThirdPartyService, AnImageThatCannotBeReadFailsTheRunAndSaysSo) {
    // Broken PNG writes bytes that start like a PNG and then stop, and Declared PNG claims
    // image/png but writes plain words. Both must fail with the same sentence and hand nothing to
    // recognition.
    ServiceDeclaration broken = filter(QStringLiteral("Broken PNG"), QStringLiteral("/usr/bin/printf"),
                                       {QStringLiteral("\\211PNG\\r\\n\\032\\nnothing after the signature")});
    ServiceDeclaration declared =
        filter(QStringLiteral("Declared PNG"), QStringLiteral("/bin/echo"), {QStringLiteral("plain words")});
    declared.returnType = QStringLiteral("image/png");
    HaHaServices::shared().setServices({broken, declared});
    for (const QString& title : {QStringLiteral("Broken PNG"), QStringLiteral("Declared PNG")}) {
        const support::CommandResult result = run(title, QStringLiteral("the note"));
        EXPECT_FALSE(result.success) << title.toStdString();
        EXPECT_EQ(result.text, QStringLiteral("The service \"") + title +
                                   QStringLiteral("\" answered with an image that cannot be read."));
    }
    EXPECT_TRUE(shell.editor().recognized.empty());
}

// The snapshot command gives back its input unchanged, including an empty string, and records a
// "Take Snapshot" history entry each time.
TEST(TakeSnapshot, CompletesWithItsInputAndLeavesAHistoryEntryHoldingIt) {
    support::resetCommandState();
    support::FakeShell shell;
    for (const QString& text : {QString(), QStringLiteral("note text\n")}) {
        scrivloom::ZSnapshot snapshot;
        snapshot.text = text;
        const auto result = support::runCommand(snapshot);
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, text);
        ASSERT_FALSE(scrivloom::commandHistory().empty());
        EXPECT_EQ(scrivloom::commandHistory().back().name, QStringLiteral("Take Snapshot"));
    }
    // Reset again here since this test has no fixture to do it in TearDown.
    support::resetCommandState();
}

}  // namespace
