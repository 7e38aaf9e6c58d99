/*
 * Tests the screen-capture command end to end, using small shell scripts as the capture program. A
 * ZScreenCapture is built from an Environment holding the program, a factory for the ReviewSheet
 * and a function that shows that sheet. run starts the capture and later calls its completion with
 * the text and a success flag. Tests turn the main loop until a sheet appears or recognition ends,
 * then click the sheet's buttons and check that the completion fires exactly once and that the
 * capture's private folder is gone. ScreenCapture's program lookup is tested separately against
 * folders of empty scripts.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <fstream>

#include "Application/Editor/NoteTextView.h"
#include "Application/Integrations/ReviewSheet.h"
#include "Application/Integrations/ZScreenCapture.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/DrawnText.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::CaptureProgram;
using scrivloom::ReviewSheet;
using scrivloom::ScreenCapture;
using scrivloom::ZScreenCapture;

// Every completion call is recorded in order, so tests can check that it fired exactly once and
// with what.
struct Completions {
    std::vector<std::pair<std::optional<QString>, bool>> calls;
};

// A capture program made of a shell script: it notes the file it was asked
// to write and the mode of that file's folder in "log", then runs `body`.
class FakeCaptureProgram {
public:
    explicit FakeCaptureProgram(const std::string& body) {
        const std::filesystem::path script = folder / "capture";
        // The script logs its first argument, the path it must write, and then the octal
        // permission bits of that path's folder. This lets tests check the folder after the
        // capture has ended.
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << (folder / "log").string() << "'\n"
                              << "stat -c %a \"$(dirname \"$1\")\" >> '" << (folder / "log").string() << "'\n"
                              << body << "\n";
        // owner_all makes the script executable; without it the program could not be started.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        program = {QString::fromStdString(script.string()), {}, {}};
    }

    // The file the program was asked to write and the mode of its folder.
    std::pair<QString, QString> log() const {
        QFile file(QString::fromStdString((folder / "log").string()));
        // If the program never ran there is no log, and both fields come back empty, so later
        // checks fail on their values.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // value() returns an empty string for a missing line instead of indexing past the end.
        return {lines.value(0), lines.value(1)};
    }

    support::TempDir folder;
    CaptureProgram program;
};

class ZScreenCaptureTest : public testing::Test {
protected:
    void TearDown() override {
        // The shared controller slot is reset so a sheet from one test is not found by the next.
        // The OCR setting is removed for the same reason.
        scrivloom::confirmOCRWindowController().reset();
        platform::UserDefaults::standard().removeObject("useVisualOCR");
    }

    // Runs a capture with `program`, a review sheet shown on no window.
    std::shared_ptr<ZScreenCapture> capture(const std::optional<CaptureProgram>& program) {
        // The factory stores each sheet it makes in the fixture, which is what tests wait on. The
        // show function begins that sheet on no window.
        auto command = std::make_shared<ZScreenCapture>(ZScreenCapture::Environment{
            program,
            [this] {
                sheet = std::make_shared<ReviewSheet>();
                return sheet;
            },
            [](const std::shared_ptr<scrivloom::ConfirmOCRWindowController>& shown) {
                static_cast<ReviewSheet&>(*shown).beginSheet(nullptr);
            }});
        command->run([this](std::optional<QString> text, bool success) {
            completions.calls.emplace_back(std::move(text), success);
        });
        return command;
    }

    // A capture program that "captures" `image`.
    std::unique_ptr<FakeCaptureProgram> toolCapturing(const QImage& image) {
        // A fresh numbered name per image keeps two captures in one test from sharing a file.
        const std::filesystem::path picture = fixtures / ("capture" + std::to_string(++images_) + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(picture.string())));
        // Copying the picture to the requested path makes the script behave like a capture of that
        // image.
        return std::make_unique<FakeCaptureProgram>("cp '" + picture.string() + "' \"$1\"");
    }

    static void waitFor(const std::function<bool()>& condition) {
        // A run that hits the limit of 120 fails the expectation instead of hanging the test.
        EXPECT_TRUE(platform::MainLoop::runUntil(condition, 120));
    }

    Completions completions;
    std::shared_ptr<ReviewSheet> sheet;
    support::TempDir fixtures;

private:
    int images_ = 0;
};

TEST_F(ZScreenCaptureTest, ACancelledSelectionCompletesOnceWithFailureAndLeavesNoFile) {
    // A failing exit, and a successful exit that wrote nothing, must both read as a cancelled
    // selection.
    for (const char* body : {"exit 1", "exit 0"}) {
        completions.calls.clear();
        FakeCaptureProgram tool(body);
        const auto command = capture(tool.program);
        waitFor([&] { return !completions.calls.empty(); });
        // A run with a zero limit turns the loop once more, so a second completion would be
        // recorded before the count is checked.
        platform::MainLoop::runUntil([] { return false; }, 0);
        ASSERT_EQ(completions.calls.size(), 1u) << body;
        EXPECT_EQ(completions.calls[0].first, std::nullopt);
        EXPECT_FALSE(completions.calls[0].second);
        EXPECT_EQ(sheet, nullptr) << "no sheet without a capture";
        const auto [file, mode] = tool.log();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
        // 700 shows the folder was open only to its owner while the program wrote into it.
        EXPECT_EQ(mode, QStringLiteral("700"));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath())) << "the private folder is removed";
    }
}

TEST_F(ZScreenCaptureTest, ACaptureThatIsNoImageFailsAndIsRemoved) {
    // A file is written but it is not a picture, so the run fails, and both the file and its
    // folder must be removed.
    FakeCaptureProgram tool("echo 'not a picture' > \"$1\"");
    const auto command = capture(tool.program);
    waitFor([&] { return !completions.calls.empty(); });
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_FALSE(completions.calls[0].second);
    EXPECT_FALSE(QFileInfo::exists(tool.log().first));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tool.log().first).absolutePath()));
}

TEST_F(ZScreenCaptureTest, ARecognisedCaptureIsReviewedAndSavedOnceWithItsText) {
    const auto tool = toolCapturing(support::drawText(QStringLiteral("HELLO WORLD 2026")).image);
    const auto command = capture(tool->program);
    // The sheet appears before recognition ends, still waiting.
    waitFor([&] { return sheet != nullptr; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(scrivloom::confirmOCRWindowController(), sheet);
    EXPECT_TRUE(sheet->isWaiting);
    // The folder is gone as soon as the image has been read, before the user answers.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tool->log().first).absolutePath())) << "removed once read";
    EXPECT_EQ(command->name(), QStringLiteral("Capture Screen"));

    waitFor([&] { return !sheet->isWaiting; });
    // Recognition ending alone does not call the completion; only a button does.
    EXPECT_TRUE(completions.calls.empty()) << "nothing completes before the user chose";
    // The recognised text ends in a space, as every expectation of it in these tests shows.
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("HELLO WORLD 2026 "));
    EXPECT_TRUE(sheet->observations.has_value());
    sheet->saveButton()->click();
    // A zero-limit run lets any queued completion happen before it is counted.
    platform::MainLoop::runUntil([] { return false; }, 0);
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_EQ(completions.calls[0].first, QStringLiteral("HELLO WORLD 2026 "));
    EXPECT_TRUE(completions.calls[0].second);
}

TEST_F(ZScreenCaptureTest, ASheetOpenedMeanwhileDoesNotTakeTheCapturesSheetAwayBeforeItIsAnswered) {
    // An image opened from outside while the capture's sheet is open puts
    // its own sheet in the shared slot; the capture must still end.
    const struct {
        const char* answer;
        std::optional<QString> text;
    } rows[] = {{"save", QStringLiteral("HELLO WORLD 2026 ")}, {"cancel", std::nullopt}};
    for (const auto& row : rows) {
        completions.calls.clear();
        const auto tool = toolCapturing(support::drawText(QStringLiteral("HELLO WORLD 2026")).image);
        // Held weakly, so the final use_count check can show that nothing else keeps the answered
        // sheet alive.
        std::weak_ptr<ReviewSheet> made;
        auto command = std::make_shared<ZScreenCapture>(ZScreenCapture::Environment{
            tool->program,
            [&made] {
                auto sheet = std::make_shared<ReviewSheet>();
                made = sheet;
                return sheet;
            },
            [](const std::shared_ptr<scrivloom::ConfirmOCRWindowController>& shown) {
                static_cast<ReviewSheet&>(*shown).beginSheet(nullptr);
            }});
        command->run([this](std::optional<QString> text, bool success) {
            completions.calls.emplace_back(std::move(text), success);
        });
        waitFor([&] { return made.lock() != nullptr && !made.lock()->isWaiting; });
        // Another sheet takes the shared slot, as an image opened from elsewhere would. The
        // capture must still finish through its own sheet.
        scrivloom::confirmOCRWindowController() = std::make_shared<ReviewSheet>();
        platform::MainLoop::runUntil([] { return false; }, 0);

        const std::shared_ptr<ReviewSheet> captured = made.lock();
        ASSERT_NE(captured, nullptr) << row.answer;
        EXPECT_EQ(captured->textView()->note().text(), QStringLiteral("HELLO WORLD 2026 "));
        (std::string(row.answer) == "save" ? captured->saveButton() : captured->cancelButton())->click();
        // Both answers report success: save with the text, cancel with no text.
        platform::MainLoop::runUntil([] { return false; }, 0);
        ASSERT_EQ(completions.calls.size(), 1u) << row.answer;
        EXPECT_EQ(completions.calls[0].first, row.text);
        EXPECT_TRUE(completions.calls[0].second);
        // A count of one means only this local pointer is left.
        EXPECT_TRUE(captured.use_count() == 1) << "the answered sheet is let go";
    }
}

TEST_F(ZScreenCaptureTest, StopOnlyEndsTheWaitingAndCancelThenCompletesOnce) {
    const auto tool = toolCapturing(support::drawText(QStringLiteral("HELLO WORLD 2026")).image);
    const auto command = capture(tool->program);
    waitFor([&] { return sheet != nullptr; });
    ASSERT_NE(sheet, nullptr);
    // While recognition runs, the cancel button acts as Stop. It ends the waiting and leaves the
    // text empty, but the command goes on.
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isWaiting);
    EXPECT_TRUE(sheet->textView()->note().text().isEmpty());
    EXPECT_TRUE(completions.calls.empty()) << "Stop does not end the command";

    // The recognition still finishes and shows what it found.
    waitFor([&] { return sheet->text.has_value(); });
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("HELLO WORLD 2026 "));
    EXPECT_TRUE(completions.calls.empty());
    // After the text is shown the same button cancels for real, completing once with no text and
    // success still true.
    sheet->cancelButton()->click();
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_EQ(completions.calls[0].first, std::nullopt);
    EXPECT_TRUE(completions.calls[0].second);
}

TEST_F(ZScreenCaptureTest, ACaptureWithoutTextShowsAnEmptyResultAndSavesTheEmptyText) {
    const auto tool = toolCapturing(support::blankImage());
    const auto command = capture(tool->program);
    // A blank picture still yields a sheet that stops waiting.
    waitFor([&] { return sheet != nullptr && !sheet->isWaiting; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->didFail);
    // Recognition that found nothing gives an empty QString with no observations and didFail
    // false, not a missing text.
    EXPECT_EQ(sheet->text, QString()) << "an empty text, not a failed recognition";
    ASSERT_TRUE(sheet->observations.has_value());
    EXPECT_TRUE(sheet->observations->empty());
    EXPECT_TRUE(sheet->textView()->note().text().isEmpty());
    // Save stays available, so the empty text can be kept.
    EXPECT_TRUE(sheet->saveButton()->isVisible());
    sheet->saveButton()->click();
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_EQ(completions.calls[0].first, QString());
    EXPECT_TRUE(completions.calls[0].second);
}

TEST_F(ZScreenCaptureTest, WithoutACaptureProgramTheRunFailsAtOnce) {
    const auto command = capture(std::nullopt);
    // With no program the completion has already run when capture returns, without turning the
    // loop.
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_FALSE(completions.calls[0].second);
}

TEST(ScreenCapture, TheFirstInstalledProgramOfTheListIsChosenWithItsPath) {
    support::TempDir bin;
    // Both scripts exist in the folder, and scrot is expected because it is the first installed
    // entry in the known list.
    for (const char* name : {"scrot", "import"}) {
        const std::filesystem::path tool = bin / name;
        std::ofstream(tool) << "#!/bin/sh\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    const QString path = QString::fromStdString(bin.path().string());
    const auto found = ScreenCapture::installedProgram(ScreenCapture::knownPrograms(), path);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, QString::fromStdString((bin / "scrot").string()));
    // For scrot the arguments are -s, -o and then the target path.
    EXPECT_EQ(found->arguments(QStringLiteral("/tmp/x.png")),
              (QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/tmp/x.png")}));

    support::TempDir empty;
    // A folder with none of the known programs gives no result.
    EXPECT_FALSE(ScreenCapture::installedProgram(ScreenCapture::knownPrograms(),
                                                 QString::fromStdString(empty.path().string())));
}

}  // namespace
