#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "Application/Editor/ConfirmOCRWindowController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabBar;
class QWidget;

namespace scrivloom {

class NoteTextView;

// The review sheet's window and its states. It waits (spinner, Stop), then
// shows the result in an editable text view where the user reshapes it:
// recognised text as plain words or in its positional layout with a spacing
// scale, transcribed text as plain text or as a timestamped transcript
// grouped by an interval. Save and insert hands the edited text to
// `saveAndInsert`; Cancel calls `discardAndClose`; both end the sheet. The
// settings::useVisualOCR(), settings::showTranscriptionTimestamps() and
// settings::timestampGroupingInterval() follow the controls; settings::doesNotWrapLines() turns
// soft wrap off. Main thread only.
class ReviewSheet final : public ConfirmOCRWindowController {
public:
    ReviewSheet();
    ~ReviewSheet() override;
    ReviewSheet(const ReviewSheet&) = delete;
    ReviewSheet& operator=(const ReviewSheet&) = delete;

    // ----- State
    bool didFail = false;
    bool isWaiting = true;
    bool wasCancelled = false;

    // ----- ConfirmOCRWindowController
    void beginWaiting() override;
    void showResult() override;
    // Ignored once the user stopped the work.
    void showError() override;
    void showProgress(const QString& partial) override;

    // The timestamped transcript of `timestamps` by settings::timestampGroupingInterval().
    QString transcriptText() const;

    // ----- Shown on a window
    // Opens the sheet over `parent` (modal for that window only); without a
    // parent it opens as a window of its own.
    void beginSheet(QWidget* parent);
    // Closes the sheet; nothing when it is not open.
    void endSheet();

    // ----- Actions of the controls
    // Stop while waiting (the sheet then shows what it holds), else Cancel.
    void cancel();
    // Save and insert; in the error state (button "OK") only closes.
    void saveAndInsertPressed();
    void modeChanged();
    void sliderChanged();
    void timestampGroupingChanged();
    void visualCheckChanged();
    // The user edited the text.
    void textDidChange();

    // ----- The window and its controls
    QDialog* window() const { return window_; }
    NoteTextView* textView() const { return textView_; }
    QProgressBar* spinner() const { return spinner_; }
    QLabel* waitLabel() const { return waitLabel_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QWidget* waitBackgroundView() const { return waitBackgroundView_; }
    QTabBar* modeSegmentedControl() const { return modeSegmentedControl_; }
    QSlider* spaceSlider() const { return spaceSlider_; }
    QLabel* sliderLabel() const { return sliderLabel_; }
    QComboBox* intervalPopupButton() const { return intervalPopupButton_; }
    QWidget* intervalStackView() const { return intervalStackView_; }
    QCheckBox* visualCheckbox() const { return visualCheckbox_; }

    // The spacing scale the slider stands for (its steps are tenths).
    double sliderValue() const;
    void setSliderValue(double scale);

private:
    void buildWindow();
    // Replaces the shown text without counting it as the user's edit.
    void showText(const QString& text);
    void highlight();
    void setSpinning(bool spinning);

    QPointer<QDialog> window_;
    NoteTextView* textView_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* waitLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QWidget* waitBackgroundView_ = nullptr;
    QTabBar* modeSegmentedControl_ = nullptr;
    QSlider* spaceSlider_ = nullptr;
    QLabel* sliderLabel_ = nullptr;
    QComboBox* intervalPopupButton_ = nullptr;
    QWidget* intervalStackView_ = nullptr;
    QCheckBox* visualCheckbox_ = nullptr;
    bool showingText_ = false;
};

}  // namespace scrivloom
