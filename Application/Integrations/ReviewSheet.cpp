/*
 * Builds and drives the dialog where a person checks recognised or transcribed text before it is
 * inserted. The sheet starts in waiting (read-only view, spinner, Stop button) and moves to either
 * a result view or an error; the callbacks saveAndInsert, discardAndClose and stopProccessing tell
 * the caller how it ended. The controls rebuild the shown text from the kept text, observations or
 * timestamps and store their choice in settings, so the next sheet opens the same way. showText is
 * the only way text enters the view, and it marks the change so that rehighlighting on edit runs
 * only for typing.
 */
#include "Application/Integrations/ReviewSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "Application/Commands/Settings.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Integrations/OCRCapture.h"
#include "Application/Integrations/TranscriptText.h"

namespace scrivloom {
namespace {

// Used when the stored grouping interval reads 0, meaning unset; it matches the "10 seconds" item.
constexpr int kDefaultInterval = 10;
// The slider moves in tenths of the spacing scale, from 0 to 5.
constexpr int kSliderSteps = 10;
constexpr int kSliderMaximum = 5 * kSliderSteps;

struct IntervalItem {
    const char* title;
    int seconds;
};

// -1 puts each segment on a line of its own.
constexpr IntervalItem kIntervals[] = {{"Each segment", -1}, {"5 seconds", 5},   {"10 seconds", 10},
                                       {"15 seconds", 15},   {"30 seconds", 30}, {"1 minute", 60},
                                       {"5 minutes", 300}};

}  // namespace

// The window exists before anything is shown; with no text set, the view starts empty.
ReviewSheet::ReviewSheet() {
    buildWindow();
    showText(text.value_or(QString()));
    highlight();
}

ReviewSheet::~ReviewSheet() {
    // The dialog has no parent unless beginSheet gave it one, so the sheet deletes it, and its
    // child widgets with it.
    delete window_.data();
}

void ReviewSheet::buildWindow() {
    window_ = new QDialog;
    window_->setWindowTitle(QObject::tr("Review Text"));
    window_->resize(640, 420);
    auto* column = new QVBoxLayout(window_);

    waitBackgroundView_ = new QWidget(window_);
    auto* waitRow = new QHBoxLayout(waitBackgroundView_);
    spinner_ = new QProgressBar(waitBackgroundView_);
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(120);
    waitLabel_ = new QLabel(QObject::tr("Recognizing…"), waitBackgroundView_);
    waitLabel_->setWordWrap(true);
    waitRow->addWidget(spinner_);
    waitRow->addWidget(waitLabel_, 1);
    column->addWidget(waitBackgroundView_);

    modeSegmentedControl_ = new QTabBar(window_);
    modeSegmentedControl_->addTab(QObject::tr("Text"));
    modeSegmentedControl_->addTab(QObject::tr("Timestamps"));
    column->addWidget(modeSegmentedControl_);

    textView_ = new NoteTextView(window_);
    textView_->document()->setDocumentMargin(10);
    column->addWidget(textView_, 1);

    auto* controls = new QHBoxLayout;
    visualCheckbox_ = new QCheckBox(QObject::tr("Keep layout"), window_);
    sliderLabel_ = new QLabel(QObject::tr("Spacing:"), window_);
    spaceSlider_ = new QSlider(Qt::Horizontal, window_);
    spaceSlider_->setRange(0, kSliderMaximum);
    spaceSlider_->setValue(kSliderSteps);
    intervalStackView_ = new QWidget(window_);
    auto* intervalRow = new QHBoxLayout(intervalStackView_);
    intervalRow->setContentsMargins(0, 0, 0, 0);
    intervalRow->addWidget(new QLabel(QObject::tr("Group by:"), intervalStackView_));
    intervalPopupButton_ = new QComboBox(intervalStackView_);
    for (const IntervalItem& item : kIntervals) {
        intervalPopupButton_->addItem(QObject::tr(item.title), item.seconds);
    }
    intervalRow->addWidget(intervalPopupButton_);
    controls->addWidget(visualCheckbox_);
    controls->addWidget(sliderLabel_);
    controls->addWidget(spaceSlider_, 1);
    controls->addWidget(intervalStackView_);
    controls->addStretch();
    cancelButton_ = new QPushButton(QObject::tr("Cancel"), window_);
    saveButton_ = new QPushButton(QObject::tr("Save and Insert"), window_);
    saveButton_->setDefault(true);
    controls->addWidget(cancelButton_);
    controls->addWidget(saveButton_);
    column->addLayout(controls);

    // Every connection uses window_ as its context, so the connections end when the destructor
    // deletes the dialog.
    QObject::connect(cancelButton_, &QPushButton::clicked, window_, [this] { cancel(); });
    QObject::connect(saveButton_, &QPushButton::clicked, window_, [this] { saveAndInsertPressed(); });
    QObject::connect(modeSegmentedControl_, &QTabBar::currentChanged, window_, [this] { modeChanged(); });
    QObject::connect(spaceSlider_, &QSlider::valueChanged, window_, [this] { sliderChanged(); });
    QObject::connect(intervalPopupButton_, &QComboBox::currentIndexChanged, window_,
                     [this] { timestampGroupingChanged(); });
    QObject::connect(visualCheckbox_, &QCheckBox::toggled, window_, [this] { visualCheckChanged(); });
    QObject::connect(textView_, &QPlainTextEdit::textChanged, window_, [this] {
        if (!showingText_) {
            textDidChange();
        }
    });
    // Escape or the window's close box: Stop when waiting, then Cancel, so
    // that the caller hears of the end once, as from the buttons.
    QObject::connect(window_, &QDialog::rejected, window_, [this] {
        if (isWaiting) {
            cancel();
        }
        // A failed sheet reports neither a discard nor a save to the caller.
        if (!didFail && discardAndClose) {
            discardAndClose();
        }
    });
}

// ----- States

void ReviewSheet::beginWaiting() {
    // The view is emptied, tinted and made read-only, so partial progress text cannot be edited.
    isWaiting = true;
    showText(QString());
    QPalette colours = textView_->palette();
    colours.setColor(QPalette::Base, window_->palette().color(QPalette::Midlight));
    textView_->setPalette(colours);
    textView_->setReadOnly(true);

    setSpinning(true);
    waitLabel_->show();
    saveButton_->hide();
    cancelButton_->setText(QObject::tr("Stop"));

    modeSegmentedControl_->hide();
    spaceSlider_->hide();
    // Spacing returns to scale 1 (slider 10) for each new recognition, without calling
    // sliderChanged.
    setSliderValue(1.0);
    sliderLabel_->hide();
    intervalStackView_->hide();

    std::int64_t interval = settings::timestampGroupingInterval().get();
    if (interval == 0) {
        interval = kDefaultInterval;
    }
    // An interval no item stands for still groups the transcript: no item
    // is chosen rather than one that is not in force.
    const int index =
        interval >= std::numeric_limits<int>::min() && interval <= std::numeric_limits<int>::max()
            ? intervalPopupButton_->findData(QVariant::fromValue(int(interval)))
            : -1;
    {
        // Blocked so that restoring the stored choice does not call timestampGroupingChanged,
        // which would write the setting back and show a transcript while waiting.
        const QSignalBlocker quiet(intervalPopupButton_);
        intervalPopupButton_->setCurrentIndex(index);
    }

    const bool visual = settings::useVisualOCR().get();
    visualCheckbox_->hide();
    {
        // Blocked for the same reason: visualCheckChanged would rewrite the setting and the view.
        const QSignalBlocker quiet(visualCheckbox_);
        visualCheckbox_->setChecked(visual);
    }
    spaceSlider_->setEnabled(visual);
}

void ReviewSheet::showResult() {
    isWaiting = false;
    QPalette colours = textView_->palette();
    colours.setColor(QPalette::Base, window_->palette().color(QPalette::Base));
    textView_->setPalette(colours);
    textView_->setReadOnly(false);

    setSpinning(false);
    waitLabel_->hide();
    saveButton_->show();
    // showError leaves this row visible, because its label carries the message.
    waitBackgroundView_->hide();
    cancelButton_->show();
    cancelButton_->setText(QObject::tr("Cancel"));

    // Wrapping follows the global setting, but the image branch below overrides it: positional
    // text is not wrapped, so its columns stay aligned.
    textView_->setWrapsText(!settings::doesNotWrapLines().get());

    // Timestamps mean a transcription, so the Text and Timestamps tabs are shown and the stored
    // choice picks the tab.
    if (timestamps) {
        modeSegmentedControl_->show();
        // Blocked so that choosing the tab does not go through modeChanged, which would write the
        // setting back.
        const QSignalBlocker quiet(modeSegmentedControl_);
        if (settings::showTranscriptionTimestamps().get()) {
            showText(transcriptText());
            modeSegmentedControl_->setCurrentIndex(1);
            intervalStackView_->show();
        } else {
            showText(text.value_or(QString()));
            modeSegmentedControl_->setCurrentIndex(0);
            intervalStackView_->hide();
        }
    } else {
        // Observations mean an image result, so the spacing and layout controls appear.
        if (observations) {
            spaceSlider_->show();
            sliderLabel_->show();
            textView_->setWrapsText(!settings::useVisualOCR().get());
            visualCheckbox_->show();
        }
        modeSegmentedControl_->hide();
        showText(text.value_or(QString()));
    }
    highlight();
}

void ReviewSheet::showError() {
    // A recognition the person stopped may still report a failure. By then the sheet has already
    // turned to the result view, so the failure is ignored.
    if (wasCancelled) {
        return;
    }
    isWaiting = false;
    didFail = true;
    waitLabel_->setText(errorMessage);
    waitLabel_->show();
    cancelButton_->hide();
    // The save button becomes OK; with didFail set, pressing it only closes the sheet.
    saveButton_->setText(QObject::tr("OK"));
    saveButton_->show();
    setSpinning(false);
}

void ReviewSheet::showProgress(const QString& partial) {
    showText(partial);
    // Scrolled to the end so the newest partial text stays in view.
    textView_->verticalScrollBar()->setValue(textView_->verticalScrollBar()->maximum());
}

QString ReviewSheet::transcriptText() const {
    // Rebuilt from the timestamps each time with the stored interval, so a change of grouping
    // shows at once.
    return scrivloom::transcriptText(timestamps, settings::timestampGroupingInterval().get());
}

// ----- The window

void ReviewSheet::beginSheet(QWidget* parent) {
    if (parent != nullptr) {
        window_->setParent(parent, Qt::Sheet | Qt::Dialog);
        window_->setWindowModality(Qt::WindowModal);
    }
    // open() returns at once; the outcome arrives later through the buttons and the rejected
    // handler.
    window_->open();
}

void ReviewSheet::endSheet() {
    // Does nothing for a window that is already hidden, so both buttons can end the sheet without
    // checking first.
    if (window_ != nullptr && window_->isVisible()) {
        window_->hide();
    }
}

// ----- Actions

void ReviewSheet::cancel() {
    if (isWaiting) {
        // Stopping while waiting does not close the sheet. It marks the stop, asks the caller to
        // halt, and turns to the result view with the text kept so far.
        wasCancelled = true;
        if (stopProccessing) {
            stopProccessing();
        }
        showResult();
        return;
    }
    // Ending first keeps the rejected handler from reporting a second cancel.
    endSheet();
    if (discardAndClose) {
        discardAndClose();
    }
}

void ReviewSheet::saveAndInsertPressed() {
    // Read before the sheet ends; the inserted text is the view's, including the person's edits.
    const QString accepted = textView_->note().text();
    endSheet();
    if (!didFail && saveAndInsert) {
        saveAndInsert(accepted);
    }
}

void ReviewSheet::modeChanged() {
    // Index 1 is Timestamps, which shows the grouped transcript; the choice is stored for later
    // sheets.
    const bool timed = modeSegmentedControl_->currentIndex() != 0;
    showText(timed ? transcriptText() : text.value_or(QString()));
    settings::showTranscriptionTimestamps().set(timed);
    intervalStackView_->setVisible(timed);
}

void ReviewSheet::sliderChanged() {
    if (observations) {
        // Rebuilt from the kept lines, so moving the slider needs no new recognition. The slider
        // is enabled only while Keep layout is checked.
        showText(OCRCapture::layoutText(*observations, sliderValue()));
    }
}

void ReviewSheet::timestampGroupingChanged() {
    // No item chosen stores nothing: 0 would read as another interval.
    if (intervalPopupButton_->currentIndex() < 0) {
        return;
    }
    settings::timestampGroupingInterval().set(intervalPopupButton_->currentData().toInt());
    showText(transcriptText());
}

void ReviewSheet::visualCheckChanged() {
    const bool visual = visualCheckbox_->isChecked();
    settings::useVisualOCR().set(visual);
    spaceSlider_->setEnabled(visual);
    // Positional text is not wrapped, so its leading spaces keep columns aligned.
    textView_->setWrapsText(!visual);
    if (observations) {
        showText(visual ? OCRCapture::layoutText(*observations, sliderValue())
                        : OCRCapture::plainText(*observations));
    }
}

void ReviewSheet::textDidChange() {
    highlight();
}

// ----- Helpers

double ReviewSheet::sliderValue() const {
    // Through single precision, as the scale the slider reports.
    return double(float(spaceSlider_->value()) / float(kSliderSteps));
}

// Example: scale 1.0 puts the slider at 10. Signals are blocked, so no relayout runs.
void ReviewSheet::setSliderValue(double scale) {
    const QSignalBlocker quiet(spaceSlider_);
    spaceSlider_->setValue(int(std::lround(scale * kSliderSteps)));
}

void ReviewSheet::showText(const QString& shown) {
    showingText_ = true;
    // Through the view's own lines, so that a long line is laid out in
    // pieces; a text shown anew is no edit to undo.
    textView_->note().replaceWhole(shown);
    textView_->document()->clearUndoRedoStacks();
    showingText_ = false;
}

void ReviewSheet::highlight() {
    // Link detection reads the setting each time, so a changed setting takes effect at the next
    // highlight.
    textView_->highlighter().setDetectsLinks(settings::linkMode().get());
    textView_->applyStyles();
}

void ReviewSheet::setSpinning(bool spinning) {
    // A bar without a range is Qt's busy indicator.
    spinner_->setRange(0, spinning ? 0 : 1);
    spinner_->setVisible(spinning);
}

}  // namespace scrivloom
