/*
 * Drives ReviewSheet, the window that shows a recognised text or a transcription for review before
 * insertion, through its waiting, result and error states. The waitingSheet helper wires
 * saveAndInsert, discardAndClose and stopProccessing to counters in the fixture, shows the sheet
 * and starts waiting. Tests then fill text, observations or timestamps and call showResult,
 * showProgress or showError. Widgets are reached through the sheet's accessors, and tests click
 * them or send them key events directly. Settings the sheet stores carry over to the next sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>

#include "Application/Editor/NoteTextView.h"
#include "Application/Integrations/OCRCapture.h"
#include "Application/Integrations/ReviewSheet.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

using scrivloom::OCRCapture;
using scrivloom::ReviewSheet;
using scrivloom::Transcriber;

// A key press as the keyboard delivers it, with the text it types.
void press(QWidget* target, int key, const QString& typed = {}) {
    // sendEvent delivers synchronously, so the effect is visible on the next line; Key_unknown
    // with text still types that text.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QApplication::sendEvent(target, &event);
}

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Every word is 0.05 high and carries one candidate at 0.9 confidence.
platform::RecognizedTextObservation word(double x, double y, double width, const QString& text) {
    platform::RecognizedTextObservation o;
    o.bottomLeft = {x, y};
    o.bottomRight = {x + width, y};
    o.topLeft = {x, y + 0.05};
    o.topRight = {x + width, y + 0.05};
    o.candidates.push_back({text, 0.9f});
    return o;
}

// Two columns on one line: "Name" at the left edge, "Total" in the middle.
const OCRCapture::Observations kColumns = {word(0.0, 0.5, 0.2, QStringLiteral("Name")),
                                           word(0.5, 0.5, 0.25, QStringLiteral("Total"))};

// Each entry holds the words and their start in seconds: starts 1.2 and 4.0 fall in the first
// ten-second group, and 12.5 in the second.
const std::vector<Transcriber::Words> kSegments = {{QStringLiteral("Hello"), 1.2, 0.4},
                                                   {QStringLiteral("world"), 4.0, 0.5},
                                                   {QStringLiteral("again"), 12.5, 0.6}};

// Every setting the sheet reads or writes, cleared around each test.
class ReviewSheetTest : public testing::Test {
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }
    static void clearSettings() {
        for (const char* key : {"useVisualOCR", "showTranscriptionTimestamps", "timestampGroupingInterval",
                                "doesNotWrapLines", "linkMode"}) {
            defaults().removeObject(key);
        }
    }

    // A sheet shown and waiting, with its callbacks counted.
    std::unique_ptr<ReviewSheet> waitingSheet() {
        auto sheet = std::make_unique<ReviewSheet>();
        // The callbacks capture this, so the fixture must outlive every sheet it hands out.
        sheet->saveAndInsert = [this](const QString& accepted) { saved.push_back(accepted); };
        sheet->discardAndClose = [this] { ++discarded; };
        sheet->stopProccessing = [this] { ++stopped; };
        // Shown with no parent window, then put into the waiting state that every test starts
        // from.
        sheet->beginSheet(nullptr);
        sheet->beginWaiting();
        return sheet;
    }

    std::vector<QString> saved;
    int discarded = 0;
    int stopped = 0;
};

TEST_F(ReviewSheetTest, WaitingShowsOnlyTheSpinnerAndStopOverAReadOnlyText) {
    const auto sheet = waitingSheet();
    EXPECT_TRUE(sheet->isWaiting);
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_TRUE(sheet->spinner()->isVisible());
    EXPECT_EQ(sheet->spinner()->maximum(), 0) << "an indicator without a range is busy";
    EXPECT_TRUE(sheet->waitLabel()->isVisible());
    EXPECT_FALSE(sheet->saveButton()->isVisible());
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Stop"));
    // None of the result controls is shown while waiting.
    for (QWidget* hidden :
         {static_cast<QWidget*>(sheet->modeSegmentedControl()), static_cast<QWidget*>(sheet->spaceSlider()),
          static_cast<QWidget*>(sheet->sliderLabel()), sheet->intervalStackView(),
          static_cast<QWidget*>(sheet->visualCheckbox())}) {
        EXPECT_FALSE(hidden->isVisible());
    }
    // The text view stays read-only and empty until progress or a result arrives.
    EXPECT_TRUE(sheet->textView()->isReadOnly());
    EXPECT_TRUE(sheet->textView()->note().text().isEmpty());
}

// An interval that no item stands for still groups the transcript by
// itself, so no item is chosen rather than one that is not in use.
TEST_F(ReviewSheetTest, TheIntervalMenuShowsTheStoredIntervalAndTenWhenUnset) {
    // Unset and 0 both show 10; -1 and 60 are menu items; 7 and -30 are not, so no item is chosen.
    const struct {
        std::optional<int> stored;
        std::optional<int> shown;
    } cases[] = {{std::nullopt, 10}, {0, 10}, {-1, -1}, {60, 60}, {7, std::nullopt}, {-30, std::nullopt}};
    for (const auto& c : cases) {
        if (c.stored) {
            defaults().setInteger(*c.stored, "timestampGroupingInterval");
        } else {
            defaults().removeObject("timestampGroupingInterval");
        }
        const auto sheet = waitingSheet();
        const QComboBox& popup = *sheet->intervalPopupButton();
        // currentIndex -1 means no item is chosen, which maps to nullopt.
        EXPECT_EQ(popup.currentIndex() >= 0 ? std::optional<int>(popup.currentData().toInt()) : std::nullopt,
                  c.shown)
            << c.stored.value_or(-99);
        EXPECT_EQ(defaults().objectForKey("timestampGroupingInterval").has_value(), c.stored.has_value())
            << "showing the menu stores nothing";
    }
}

TEST_F(ReviewSheetTest, ARecognitionWithVisualLayoutOpensUnwrappedWithTheSliderAtOne) {
    defaults().setBool(true, "useVisualOCR");
    const auto sheet = waitingSheet();
    // Observations set alongside the text mark a recognition whose layout the sheet can rebuild.
    sheet->observations = kColumns;
    sheet->text = OCRCapture::layoutText(kColumns, 1.0);
    sheet->showResult();

    EXPECT_FALSE(sheet->isWaiting);
    EXPECT_FALSE(sheet->spinner()->isVisible());
    EXPECT_FALSE(sheet->waitBackgroundView()->isVisible());
    EXPECT_TRUE(sheet->saveButton()->isVisible());
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(sheet->textView()->isReadOnly());
    EXPECT_FALSE(sheet->modeSegmentedControl()->isVisible());
    EXPECT_TRUE(sheet->visualCheckbox()->isVisible());
    EXPECT_TRUE(sheet->visualCheckbox()->isChecked());
    EXPECT_TRUE(sheet->spaceSlider()->isVisible());
    EXPECT_TRUE(sheet->spaceSlider()->isEnabled());
    // The slider reports 1.0, the scale the text was laid out at.
    EXPECT_EQ(sheet->sliderValue(), 1.0);
    EXPECT_FALSE(sheet->textView()->wrapsText());
    EXPECT_EQ(sheet->textView()->note().text(), *sheet->text);

    // Wider spacing rebuilds the layout from the same words.
    sheet->spaceSlider()->setValue(20);
    // Slider position 20 must give the layout at scale 2.0.
    EXPECT_EQ(sheet->textView()->note().text(), OCRCapture::layoutText(kColumns, 2.0));
    EXPECT_NE(sheet->textView()->note().text(), OCRCapture::layoutText(kColumns, 1.0));

    // Unchecking switches to the plain form of the same words, wraps it, disables the slider and
    // stores false in useVisualOCR.
    sheet->visualCheckbox()->click();
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("Name Total "));
    EXPECT_TRUE(sheet->textView()->wrapsText());
    EXPECT_FALSE(sheet->spaceSlider()->isEnabled());
    EXPECT_FALSE(defaults().boolForKey("useVisualOCR"));

    // Checking again brings back the layout at 2.0, so the slider keeps its position across the
    // switch.
    sheet->visualCheckbox()->click();
    EXPECT_EQ(sheet->textView()->note().text(), OCRCapture::layoutText(kColumns, 2.0));
    EXPECT_TRUE(defaults().boolForKey("useVisualOCR"));
}

TEST_F(ReviewSheetTest, APlainRecognitionWrapsUnlessTheEditorDoesNot) {
    for (const bool doesNotWrap : {false, true}) {
        defaults().setBool(doesNotWrap, "doesNotWrapLines");
        const auto sheet = waitingSheet();
        sheet->observations = kColumns;
        sheet->text = OCRCapture::plainText(kColumns);
        sheet->showResult();
        // With observations present, the plain form wraps whatever doesNotWrapLines says.
        EXPECT_TRUE(sheet->textView()->wrapsText()) << "the plain form always wraps";
        EXPECT_FALSE(sheet->spaceSlider()->isEnabled());

        // A result without observations follows doesNotWrapLines and offers neither the checkbox
        // nor the slider.
        const auto plain = waitingSheet();
        plain->text = QStringLiteral("no words kept");
        plain->showResult();
        EXPECT_EQ(plain->textView()->wrapsText(), !doesNotWrap);
        EXPECT_FALSE(plain->visualCheckbox()->isVisible());
        EXPECT_FALSE(plain->spaceSlider()->isVisible());
    }
}

TEST_F(ReviewSheetTest, ATranscriptionSwitchesBetweenPlainTextAndTheGroupedTranscript) {
    defaults().setBool(true, "showTranscriptionTimestamps");
    const auto sheet = waitingSheet();
    sheet->text = QStringLiteral("Hello world again");
    sheet->timestamps = kSegments;
    sheet->showResult();

    EXPECT_TRUE(sheet->modeSegmentedControl()->isVisible());
    // Index 1 is the timestamped transcript, chosen because showTranscriptionTimestamps is true.
    EXPECT_EQ(sheet->modeSegmentedControl()->currentIndex(), 1);
    EXPECT_TRUE(sheet->intervalStackView()->isVisible());
    EXPECT_FALSE(sheet->visualCheckbox()->isVisible());
    // With the default 10-second interval, Hello at 1.2 and world at 4.0 share the 00:00:00 group,
    // and again at 12.5 starts the 00:00:10 group.
    EXPECT_EQ(sheet->textView()->note().text(),
              QStringLiteral("00:00:00: Hello world \n\n00:00:10: again \n\n"));

    // Interval -1 is stored and lists each segment on its own line, with start times in
    // milliseconds.
    sheet->intervalPopupButton()->setCurrentIndex(sheet->intervalPopupButton()->findData(-1));
    EXPECT_EQ(defaults().integerForKey("timestampGroupingInterval"), -1);
    EXPECT_EQ(sheet->textView()->note().text(),
              QStringLiteral("00:00:01.200 Hello\n00:00:04.000 world\n00:00:12.500 again\n"));

    // The slider belongs to recognitions: moving it leaves the transcript.
    sheet->spaceSlider()->setValue(30);
    EXPECT_EQ(sheet->textView()->note().text(),
              QStringLiteral("00:00:01.200 Hello\n00:00:04.000 world\n00:00:12.500 again\n"));

    // Index 0 returns to the plain text, hides the interval menu and stores false, which the next
    // sheet picks up.
    sheet->modeSegmentedControl()->setCurrentIndex(0);
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("Hello world again"));
    EXPECT_FALSE(sheet->intervalStackView()->isVisible());
    EXPECT_FALSE(defaults().boolForKey("showTranscriptionTimestamps"));

    const auto next = waitingSheet();
    next->text = QStringLiteral("Hello world again");
    next->timestamps = kSegments;
    next->showResult();
    EXPECT_EQ(next->modeSegmentedControl()->currentIndex(), 0) << "the choice is remembered";
    EXPECT_EQ(next->textView()->note().text(), QStringLiteral("Hello world again"));
}

TEST_F(ReviewSheetTest, ProgressFillsTheTextWhileWaitingWithoutBecomingTheResult) {
    const auto sheet = waitingSheet();
    sheet->showProgress(QStringLiteral(" so far"));
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral(" so far"));
    EXPECT_TRUE(sheet->isWaiting);
    // Progress fills only the view: text stays nullopt and the sheet keeps waiting.
    EXPECT_EQ(sheet->text, std::nullopt);
}

TEST_F(ReviewSheetTest, StopShowsWhatTheSheetHoldsAndALateErrorChangesNothing) {
    const auto sheet = waitingSheet();
    // Replaced so that stopping also leaves partial text in the sheet, as a stopped processor
    // would.
    sheet->stopProccessing = [&] {
        ++stopped;
        sheet->text = QStringLiteral("partial words");
    };
    // While waiting, the button reads Stop; clicking it calls stopProccessing once, sets
    // wasCancelled and shows the held text, but keeps the window open.
    sheet->cancelButton()->click();
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(sheet->wasCancelled);
    EXPECT_FALSE(sheet->isWaiting);
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("partial words"));
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(discarded, 0) << "Stop ends only the waiting";
    EXPECT_TRUE(sheet->window()->isVisible());

    // After a stop, an error is ignored: didFail stays false, the wait label stays hidden and the
    // save button keeps its label.
    sheet->errorMessage = QStringLiteral("late failure");
    sheet->showError();
    EXPECT_FALSE(sheet->didFail);
    EXPECT_FALSE(sheet->waitLabel()->isVisible());
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save and Insert"));

    // A result that still arrives shows the newer content.
    sheet->text = QStringLiteral("all the words");
    sheet->showResult();
    EXPECT_EQ(sheet->textView()->note().text(), QStringLiteral("all the words"));

    // Saving after a stop sends the newest text and does not call stopProccessing again.
    sheet->saveButton()->click();
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("all the words")});
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(sheet->window()->isVisible());
}

TEST_F(ReviewSheetTest, AResultOfOneLongLineWithoutSpacesIsShownInShortBlocksAndSavedWhole) {
    const auto sheet = waitingSheet();
    // 300000 characters drawn from sixteen symbols with no spaces; at i = 5 the index is (35 + 1)
    // % 16 = 4.
    QString line(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < line.size(); ++i) {
        line[i] = QChar(u"0123456789abcdef"[(i * 7 + i / 5) % 16]);
    }
    sheet->text = line;
    sheet->showResult();
    const QTextDocument* document = sheet->textView()->document();
    EXPECT_GT(document->blockCount(), 1);
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        // block.length() counts the block separator, hence the minus one.
        EXPECT_LE(block.length() - 1, scrivloom::NoteLines::kMaxBlockLength);
    }
    EXPECT_FALSE(document->isUndoAvailable()) << "a result shown is no edit to undo";
    sheet->saveButton()->click();
    // The split into blocks is for display only: the saved text equals the original line, with no
    // separators added.
    EXPECT_EQ(saved, std::vector<QString>{line});
}

TEST_F(ReviewSheetTest, SaveSendsTheEditedTextOnceAndCloses) {
    const auto sheet = waitingSheet();
    sheet->text = QStringLiteral("recognised");
    sheet->showResult();
    // Moves to the end, so the typed text is appended to the result.
    sheet->textView()->moveCursor(QTextCursor::End);
    press(sheet->textView(), Qt::Key_unknown, QStringLiteral(" and edited"));
    sheet->saveButton()->click();
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("recognised and edited")});
    EXPECT_EQ(discarded, 0);
    EXPECT_FALSE(sheet->window()->isVisible());
}

TEST_F(ReviewSheetTest, CancelAndEscapeDiscardOnceAndClose) {
    for (const bool escape : {false, true}) {
        // Both ways of cancelling must call discardAndClose exactly once, so the counter is reset
        // on each pass.
        discarded = 0;
        const auto sheet = waitingSheet();
        sheet->text = QStringLiteral("unwanted");
        sheet->showResult();
        if (escape) {
            press(sheet->window(), Qt::Key_Escape);
        } else {
            sheet->cancelButton()->click();
        }
        EXPECT_EQ(discarded, 1) << (escape ? "escape" : "cancel");
        EXPECT_TRUE(saved.empty());
        EXPECT_FALSE(sheet->window()->isVisible());
    }
}

TEST_F(ReviewSheetTest, EscapeWhileWaitingStopsAndThenDiscards) {
    const auto sheet = waitingSheet();
    // Escape while waiting first stops the processing and then discards, each exactly once.
    press(sheet->window(), Qt::Key_Escape);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(discarded, 1);
    EXPECT_FALSE(sheet->window()->isVisible());
}

TEST_F(ReviewSheetTest, TheErrorStateShowsTheMessageAndOKOnlyCloses) {
    const auto sheet = waitingSheet();
    sheet->errorMessage = QStringLiteral("An error occurred while recognizing text from this image file.");
    // The error replaces the wait label's text, hides Cancel and leaves one button labelled OK.
    sheet->showError();
    EXPECT_TRUE(sheet->didFail);
    EXPECT_FALSE(sheet->isWaiting);
    EXPECT_EQ(sheet->waitLabel()->text(), sheet->errorMessage);
    EXPECT_TRUE(sheet->waitLabel()->isVisible());
    EXPECT_FALSE(sheet->spinner()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isVisible());
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("OK"));
    // OK closes the window without calling saveAndInsert or discardAndClose.
    sheet->saveButton()->click();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(discarded, 0);
    EXPECT_FALSE(sheet->window()->isVisible());
}

}  // namespace
