#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/InputSheet.h"
#include "Application/Shell/ScreenTextCapture.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/Application/Shell/WaitingCaptureProgram.h"

// Runs on text from outside (another program's request, the clipboard
// transform): each request's text, and where its result goes, belong to that
// request alone, not to whichever run starts next.
namespace {

using scrivloom::CommandItem;

// Records alerts as the recording presenter does and, while the first modal
// one is up, does `meanwhile`: a modal alert runs the event loop, so a global
// hot key or another request is handled before the alert is answered.
class AlertWithEventsMeanwhile : public shelltest::RecordingAlerts {
public:
    std::function<void()> meanwhile;

    int runModal(const platform::Alert& alert) override {
        const int answer = RecordingAlerts::runModal(alert);
        if (const auto once = std::exchange(meanwhile, {})) {
            once();
        }
        return answer;
    }
};

class OutsideRuns : public shelltest::ShellFixture {
protected:
    // The prompt sheet shown on the editor's window; null unless exactly one
    // is (an answered one may linger hidden until it is deleted).
    scrivloom::InputSheet* promptSheet() {
        platform::Dispatch::drainMain();
        std::vector<scrivloom::InputSheet*> shown;
        for (scrivloom::InputSheet* sheet : editor.hostWindow()->findChildren<scrivloom::InputSheet*>()) {
            if (sheet->isVisible()) {
                shown.push_back(sheet);
            }
        }
        return shown.size() == 1 ? shown.front() : nullptr;
    }
    // Answers the prompt sheet with `answer` and lets the run end.
    bool answerPrompt(const QString& answer) {
        scrivloom::InputSheet* sheet = promptSheet();
        if (sheet == nullptr) {
            return false;
        }
        sheet->setInput(answer);
        sheet->pressOK();
        return platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); }, 30.0);
    }

    // The palette's row of `selector`, and the reason it is greyed with
    // (empty when it is not); -1 and nothing when it lists no such row.
    std::pair<int, QString> paletteRow(std::string_view selector) {
        scrivloom::CommandPickerWindowController& palette =
            delegate->palette().commandPickerWindowController();
        const std::vector<CommandItem>& items = palette.filteredItems();
        const auto found = std::find_if(items.begin(), items.end(), [selector](const CommandItem& item) {
            return item.selector == selector;
        });
        if (found == items.end()) {
            return {-1, QString()};
        }
        const int row = int(found - items.begin());
        QAbstractItemModel* model = palette.tableView()->model();
        return {row, model->data(model->index(row, 0), Qt::ToolTipRole).toString()};
    }

    // Asks for the words the lines must contain before it runs, so its run
    // stays under way until the test answers.
    const CommandItem keepLines{QStringLiteral("Keep Lines Containing"), "KeepLinesContaining:", 0,
                                std::nullopt, QStringLiteral("keep")};
    const CommandItem uppercase{QStringLiteral("Transform to Uppercase"), "Uppercase:", 0, std::nullopt,
                                QStringLiteral("upper")};
};

// A pick from outside that is refused says why in a modal alert, and the
// capture hot key can be pressed while that alert is up. The refused pick's
// text waited for whichever run started next: the capture took it, became
// the outside run (its end went to the clipboard with a sound, stepping
// aside), and the refused request was taken for one that started a run.
TEST_F(OutsideRuns, ARunStartedWhileARefusedPickSaysWhyWorksForTheNote) {
    shelltest::WaitingCaptureProgram capture(delegate->screenCapture());
    auto alerts = std::make_shared<AlertWithEventsMeanwhile>();
    const auto recording = platform::AlertPresenter::setCurrent(alerts);
    alerts->meanwhile = [this] { delegate->perform("OCRScreen:"); };
    editor.setText(QStringLiteral("note text"));
    platform.pasteboard->setString(QStringLiteral("clip text"));
    // Nothing here opens "drafts:" addresses, so the pick is refused with words.
    ASSERT_TRUE(scrivloom::whyUnavailableHere("ExportToDrafts:"));
    delegate->outsideRequests().quickClipboardAction();

    delegate->outsideRequests().performPickedCommand(
        {QStringLiteral("Export to Drafts"), "ExportToDrafts:", 0, std::nullopt, QStringLiteral("drafts")},
        QStringLiteral("clip text"));

    ASSERT_EQ(alerts->shown.size(), 1u);
    ASSERT_TRUE(delegate->screenCapture().isCapturingScreen());
    EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay()) << "the capture is the note's";
    EXPECT_FALSE(delegate->outsideRequests().isProccessingClipboard()) << "the refused pick started nothing";
    ASSERT_TRUE(capture.endCapture());
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("clip text"));
    EXPECT_TRUE(platform.sounds->played.empty()) << "a cancelled capture of the note ends quietly";
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(editor.string(), QStringLiteral("note text"));
    platform::AlertPresenter::setCurrent(recording);
}

// Two requests from outside, the second while the first one's run waits on
// its prompt: the second is refused (one run at a time) and must not change
// where the first one's result goes. Its way of stepping aside was set on
// the runner for whichever outside run ended next, so a clipboard transform
// chosen in the window stepped aside after another program's refused request.
TEST_F(OutsideRuns, ARequestRefusedWhileAnotherRunsLeavesThatRunsResultWhereItWasAskedFor) {
    const struct {
        const char* name;
        bool firstStepsAside;
    } rows[] = {{"first chosen in the window", false}, {"first from another program", true}};
    editor.hostWindow()->show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor.hostWindow()->showNormal();
        editor.setText(QStringLiteral("keep this\ndrop that"));
        platform.pasteboard->clearContents();
        delegate->outsideRequests().performPickedCommand(keepLines, QStringLiteral("keep one\ndrop two"),
                                                         row.firstStepsAside);
        ASSERT_NE(promptSheet(), nullptr);
        ASSERT_TRUE(delegate->runner().isOutsideRunUnderWay());

        delegate->outsideRequests().performPickedCommand(uppercase, QStringLiteral("second"),
                                                         !row.firstStepsAside);
        ASSERT_TRUE(answerPrompt(QStringLiteral("keep")));

        EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("keep one"));
        EXPECT_EQ(editor.hostWindow()->isMinimized(), row.firstStepsAside);
        EXPECT_EQ(editor.string(), QStringLiteral("keep this\ndrop that"));
        EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay());
    }
}

// A review sheet's "Save and Insert" while a run on outside text is under
// way: the sheet's text is the note's. It went to the clipboard instead, the
// application stepped aside, and the outside run counted as over while it
// still worked, so its own result found no outside run to end.
TEST_F(OutsideRuns, ASheetsTextWhileAnOutsideRunWorksGoesIntoTheNote) {
    editor.hostWindow()->show();
    editor.setText(QStringLiteral("the note"));
    delegate->outsideRequests().performPickedCommand(keepLines, QStringLiteral("keep one\ndrop two"));
    ASSERT_NE(promptSheet(), nullptr);

    EXPECT_TRUE(delegate->runner().finishCommand(QStringLiteral("recognised"), false));

    EXPECT_EQ(editor.string(), QStringLiteral("recognised"));
    EXPECT_EQ(platform.pasteboard->string(), std::nullopt);
    EXPECT_FALSE(editor.hostWindow()->isMinimized());
    EXPECT_TRUE(delegate->runner().isOutsideRunUnderWay());
    ASSERT_TRUE(answerPrompt(QStringLiteral("keep")));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("keep one"));
    EXPECT_EQ(editor.string(), QStringLiteral("recognised"));
    EXPECT_FALSE(delegate->runner().isOutsideRunUnderWay());
}

// The palette opened on outside text is opened for that text: it lists
// every command, whatever the palette showed last, and greys a row by the
// rules of a run whose result goes to the pasteboard. It kept the scripts
// only view of an earlier "Run Script…", and greyed every command while the
// note's paragraphs were rearranged, though a run on outside text leaves the
// note alone and went ahead when picked.
TEST_F(OutsideRuns, APaletteOnOutsideTextOffersItsRowsForThatText) {
    editor.setText(QStringLiteral("the note"));
    ASSERT_TRUE(delegate->perform("quickRunScript:"));
    delegate->palette().commandPickerWindowController().close();
    editor.holdChanges();
    platform::MemoryPasteboard request;
    request.setString(QStringLiteral("clip text"));

    delegate->outsideRequests().processPasteboard(request);

    const auto [uppercaseRow, whyNot] = paletteRow("Uppercase:");
    ASSERT_GE(uppercaseRow, 0) << "every command is offered";
    EXPECT_EQ(whyNot, QString()) << "a run on outside text leaves the held note alone";
    scrivloom::CommandPickerWindowController& palette = delegate->palette().commandPickerWindowController();
    palette.tableView()->selectRow(uppercaseRow);
    palette.chooseSelectedItem();
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("CLIP TEXT"));
    EXPECT_EQ(editor.string(), QStringLiteral("the note"));

    // The palette of the application's window follows the note's rules again.
    delegate->palette().quickCommand(false);
    EXPECT_EQ(paletteRow("Uppercase:").second, scrivloom::Note::kRearrangingRefusal);
    palette.close();
    editor.releaseHeldChanges(std::nullopt);
}

}  // namespace
