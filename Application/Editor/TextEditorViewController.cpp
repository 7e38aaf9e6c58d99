#include "Application/Editor/TextEditorViewController.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "Application/Commands/Settings.h"
#include "Application/Commands/ShellServices.h"
#include "Application/Editor/CaretNotice.h"
#include "Application/Editor/CaretSelections.h"
#include "Application/Editor/DataHelper.h"
#include "Application/Editor/EditorHost.h"
#include "Application/Editor/KeptNoteTextNotice.h"
#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/NotePlaceAlert.h"
#include "Application/Editor/Styles.h"
#include "Application/Editor/TextFile.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/NamedPasteboard.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Text/FileType.h"

namespace scrivloom {
namespace {

constexpr const char* kStreamingPasteboardName = "mkStreamingPreview";
// The text's distance from the view's edges.
constexpr qreal kTextInset = 10;

}  // namespace

TextEditorViewController::TextEditorViewController(EditorHost& host, DataHelper& data,
                                                   RecognitionEngines engines, QWidget* parent)
    : QWidget(parent),
      host_(host),
      data_(data),
      reviewSheets_(new ReviewSheets(host, std::move(engines), this)) {
    note_ = std::make_unique<Note>();
    // The note takes no change past what its file may hold and be opened again.
    note_->largestText = data_.largestNote();
    note_->document()->setDocumentMargin(kTextInset);
    textView_ = new NoteTextView(*note_, this);
    textView_->dragDelegate = this;
    // A preview shows a document of its own, and the note's again as it ends.
    connect(textView_, &NoteTextView::documentReplaced, this,
            &TextEditorViewController::changeRefusalChanged);
    saveFailureBar_ = new SaveFailureBar(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(saveFailureBar_);
    column->addWidget(textView_);

    textView_->viewport()->installEventFilter(this);
    lineNumberRulerView_ = new LineNumbersRulerView(textView_);
    updateLineNumbersVisibility();

    const std::optional<QString> standardInput = host_.standardInputText();
    model_ = EditorModel::make(
        *note_, *this,
        [this](const NoteSnapshot& note, SaveSource source, EditorModel::SaveCompletion completion) {
            // A pulled text that waits for the cover to go is already the
            // note file's text: the covered one, older, must not go over it
            // (quitting or leaving the application saves meanwhile). Its
            // release decides what the note becomes, and saves that. Typing
            // the cover came over before its save is in no file, though: the
            // save is done once it is kept beside the note, so that a quit
            // before the release loses nothing.
            if (fetchedWhileHeld_) {
                if (model_->isDirty()) {
                    data_.keepUnsavedBesideNote(note, *fetchedWhileHeld_, std::move(completion));
                } else if (completion) {
                    completion(SaveResult{});
                }
                return;
            }
            data_.save(note, std::move(completion), source);
        },
        [this](const QString& typed, const QString& pulled) { return data_.keepUnsavedNow(typed, pulled); },
        !standardInput.has_value());
    connect(note_.get(), &Note::changed, this, [this] { model_->textDidChange(); });
    // A replacement built aside or made in slices is the note's text from
    // its start on, while its document changes only later: a quit or a save
    // due meanwhile must find the note changed, or it saves nothing and the
    // result is in no file.
    connect(note_.get(), &Note::replacementStarted, this, [this] { model_->textDidChange(); });
    connect(textView_, &NoteTextView::editRefused, this, &TextEditorViewController::tellEditRefused);
    connect(textView_, &NoteTextView::undoGivenBack, this, &TextEditorViewController::tellUndoGivenBack);
    const auto selectionMoved = [this] {
        // Each slice of a long replacement pushes the caret along through a
        // note half made, which the view does not show either: the caret's
        // place is told once the result is whole.
        if (note_->isReplacing()) {
            return;
        }
        // Nor does a selection across the lines of a long note still to
        // come, which the view puts in once the key or the click that made
        // it is done: its place is told then.
        if (textView_->selectsLinesToCome()) {
            return;
        }
        const platform::TextRange selection = selectedRange();
        model_->selectionDidChange(selection.location, selection.length);
    };
    connect(textView_, &QPlainTextEdit::cursorPositionChanged, this, selectionMoved);
    connect(textView_, &QPlainTextEdit::selectionChanged, this, selectionMoved);
    connect(note_.get(), &Note::replacementMade, this, selectionMoved);

    if (!standardInput) {
        data_.removeInterruptedSaves();
    }
    data_.setDidFetchNewData([controller = QPointer<TextEditorViewController>(this)](const QString& text) {
        if (controller == nullptr) {
            return;
        }
        // Replayed after the hold, a fetched text would go over whatever
        // the hold ended with; it waits to be weighed against it instead.
        if (controller->note_->isHeld()) {
            controller->fetchedWhileHeld_ = text;
        } else {
            controller->model_->fetchedText(text);
        }
    });
    data_.setDidKeepNoteText(
        [controller = QPointer<TextEditorViewController>(this)](const KeptNoteText& kept) {
            if (controller != nullptr) {
                controller->tellNoteTextKept(kept);
            }
        });
    if (!standardInput) {
        // What was kept as an earlier run ended, when no window could say
        // where, is said once the window is there.
        for (const KeptNoteText& kept : data_.keptTextsNotTold()) {
            platform::Dispatch::main().async([controller = QPointer<TextEditorViewController>(this), kept] {
                if (controller != nullptr) {
                    controller->tellNoteTextKept(kept);
                }
            });
        }
    }
    data_.setDidPassOverCustomPath([controller = QPointer<TextEditorViewController>(this)](
                                       const std::string& why, const QUrl& noteFile) {
        if (controller != nullptr) {
            controller->tellUnasked(QStringLiteral("passedOverNotePath"),
                                    SaveFailureBar::lineOf(passedOverNotePathAlert(why, noteFile)));
        }
    });
    // A record the sync folder will not take is told in the bar of failed
    // saves, for as long as it lasts.
    const auto showSyncFailure = [bar = QPointer<SaveFailureBar>(saveFailureBar_)](
                                     const std::optional<std::string>& failure) {
        if (bar != nullptr) {
            bar->showSyncFailure(failure ? std::optional(QString::fromStdString(*failure)) : std::nullopt);
        }
    };
    showSyncFailure(data_.syncFailure());
    data_.setDidChangeSyncFailure(showSyncFailure);
    // Styled and wrapped before the text comes in, so that it is laid out once.
    refreshHighlighting();
    textView_->setWrapsText(!settings::doesNotWrapLines().get());
    // A long note is drawn from its first screen on, its end shown too,
    // while the rest comes in. Meanwhile the person's edits of its first and
    // last lines go in at once (what reaches the lines between puts the rest
    // in first) and nothing saves it, sync
    // waits (a pulled text would go over a note not yet whole) and so do the
    // figures. The text opened with is no edit (Note::load), and the edits
    // made meanwhile keep their undo steps.
    model_->load(standardInput ? *standardInput : data_.loadText(),
                 [this, fromStandardInput = standardInput.has_value()] {
                     if (!fromStandardInput) {
                         data_.startSync();
                     }
                     model_->start();
                 });
    // A place that cannot hold the note is said on the bar's line of saves,
    // where it stays for as long as saves cannot go there, in the place's
    // own words (which name the setting that chose it); that line is the
    // one the place is said on, so the bar says one cause once. Saves that
    // fail there say why on the same line, and the first that succeeds
    // takes it away.
    if (const std::optional<UnusableNotePlace> place = data_.unusablePlace(); place && !standardInput) {
        saveFailureBar_->showBeforeSaves(SaveFailureBar::lineOf(unusableNotePlaceAlert(*place)));
    } else if (const std::optional<std::string> refusal = data_.noteRefusal(); refusal && !standardInput) {
        saveFailureBar_->showRefusal(QString::fromStdString(*refusal));
    }
}

TextEditorViewController::~TextEditorViewController() {
    model_->detach();
    // The view shows the note's document: it goes first.
    delete textView_;
    textView_ = nullptr;
    data_.setDidFetchNewData({});
    data_.setDidChangeSyncFailure({});
    data_.setDidKeepNoteText({});
    data_.setDidPassOverCustomPath({});
}

void TextEditorViewController::saveBeforeEnd() {
    if (isDirty()) {
        data_.save(noteText(), {}, model_->saveSource());
    }
    // Saves are written on the note's writer: the process ends only once
    // they are on disk.
    data_.waitForSaves();
}

void TextEditorViewController::keepNoteNotSaved() {
    // The last save is the one saveBeforeEnd made of these changes.
    if (!isDirty()) {
        return;
    }
    if (const std::optional<std::string> failure = data_.writeFailure()) {
        data_.keepNoteNotSaved(noteText(), *failure);
    }
}

void TextEditorViewController::tellNoteTextKept(const KeptNoteText& kept) {
    // Told only once the person dismissed the line: one they never saw (the
    // application ended first) stays listed for the next start.
    saveFailureBar_->tell(keptNoteTextCause(kept), keptNoteTextNotice(kept, note_->isHeld()),
                          [&data = data_, kept] { data.keptTextTold(kept); });
}

void TextEditorViewController::tellUnasked(const QString& cause, const QString& words) {
    saveFailureBar_->tell(cause, words);
}

void TextEditorViewController::askUnasked(const QString& cause, const platform::Alert& question,
                                          std::function<void(int answer)> answered) {
    saveFailureBar_->ask(cause, question, std::move(answered));
}

void TextEditorViewController::withdrawQuestion(const QString& cause) {
    saveFailureBar_->withdraw(cause);
}

void TextEditorViewController::setNoteInfoViewController(NoteInfoViewController* panel) {
    noteInfoViewController_ = panel;
    const platform::TextRange selection = selectedRange();
    model_->selectionDidChange(selection.location, selection.length);
    model_->panelAttached();
}

// ----- EditorSurface

QString TextEditorViewController::textIn(qsizetype start, qsizetype length) const {
    return textView_->textIn(start, length);
}

TextPlace TextEditorViewController::placeOf(qsizetype offset) const {
    const int position = textView_->positionOf(offset);
    return {textView_->lineNumberOf(textView_->document()->findBlock(position)),
            textView_->lines().column(position)};
}

std::optional<QString> TextEditorViewController::replaceAllText(const QString& text) {
    return note_->replaceAll(text);
}

QMetaObject::Connection TextEditorViewController::observeChangeRefusal(QObject& receiver,
                                                                       std::function<void()> changed) {
    return connect(this, &TextEditorViewController::changeRefusalChanged, &receiver, std::move(changed));
}

QMetaObject::Connection TextEditorViewController::observeSaves(QObject& receiver,
                                                               std::function<void()> saved) {
    return connect(this, &TextEditorViewController::noteWasSaved, &receiver, std::move(saved));
}

void TextEditorViewController::holdChanges() {
    note_->hold();
    emit changeRefusalChanged();
}

void TextEditorViewController::releaseHeldChanges(const std::optional<QString>& replacement) {
    const QString before = string();
    note_->release(replacement);
    emit changeRefusalChanged();
    const std::optional<QString> fetched = std::exchange(fetchedWhileHeld_, std::nullopt);
    if (!fetched) {
        return;
    }
    const bool replacedMeanwhile = replacement && *replacement != before && *replacement != *fetched;
    if (replacedMeanwhile && data_.keepPulledTextAside(*fetched)) {
        return;
    }
    model_->fetchedText(*fetched);
}

void TextEditorViewController::showPreview(const QString& text) {
    textView_->showPreview(text);
    textView_->setEditable(false);
}

void TextEditorViewController::endPreview() {
    textView_->endPreview();
    textView_->setEditable(editable_);
}

platform::TextRange TextEditorViewController::selectedRange() const {
    const QTextCursor cursor = textView_->textCursor();
    const qsizetype start = textView_->offsetOf(cursor.selectionStart());
    return {start, textView_->offsetOf(cursor.selectionEnd()) - start};
}

void TextEditorViewController::showStatistics(const QString& text) {
    if (noteInfoViewController_ != nullptr) {
        noteInfoViewController_->text = NoteSnapshot(text);
        noteInfoViewController_->refresh();
    }
}

void TextEditorViewController::showStatisticsOfWholeText() {
    if (noteInfoViewController_ != nullptr) {
        noteInfoViewController_->text = note_->snapshot();
        noteInfoViewController_->refresh();
    }
}

void TextEditorViewController::abandonStatistics() {
    if (noteInfoViewController_ != nullptr) {
        noteInfoViewController_->abandonMeasurement();
    }
}

void TextEditorViewController::showCursorStatus(const QString& status) {
    if (noteInfoViewController_ != nullptr) {
        noteInfoViewController_->statusTextField->setText(status);
    }
}

void TextEditorViewController::setPreviewAppearance(bool inverted) {
    if (inverted) {
        applyInvertedAppearance();
    } else {
        applyNormalAppearance();
    }
}

void TextEditorViewController::showSaveFailure(const std::optional<QString>& failure) {
    saveFailureBar_->showFailure(failure);
}

// ----- Previews

void TextEditorViewController::showTemporaryText(const Command::RevertInfo& entry) {
    model_->showTemporaryText(entry);
}

void TextEditorViewController::revertTemporaryText() {
    model_->revertTemporaryText();
}

std::optional<QString> TextEditorViewController::restoreText(const Command::RevertInfo& entry) {
    return model_->restoreText(entry);
}

void TextEditorViewController::applyNormalAppearance() {
    inverted_ = false;
    applyPalette();
}

void TextEditorViewController::applyInvertedAppearance() {
    inverted_ = true;
    applyPalette();
}

void TextEditorViewController::applyPalette() {
    QPalette colours = QApplication::palette();
    colours.setColor(QPalette::Text, Styles::shared().fontColor.value_or(textColor()));
    if (inverted_) {
        // The other of light and dark: page and text swap places.
        const QColor page = colours.color(QPalette::Base);
        colours.setColor(QPalette::Base, colours.color(QPalette::Text));
        colours.setColor(QPalette::Text, page);
    }
    textView_->setPalette(colours);
    lineNumberRulerView_->applyAppearance(inverted_);
    textView_->highlighter().setDarkAppearance(isDarkAppearance() != inverted_);
}

// ----- Highlighting, streaming, line numbers

void TextEditorViewController::refreshHighlighting() {
    textView_->highlighter().setDetectsLinks(settings::linkMode().get());
    textView_->applyStyles();
    applyPalette();
}

void TextEditorViewController::streamToPreviewPasteboard() {
    if (!host_.isStreamingToMarked()) {
        return;
    }
    platform::NamedPasteboard pasteboard(kStreamingPasteboardName);
    pasteboard.clearContents();
    pasteboard.setString(note_->text());
}

void TextEditorViewController::updateLineNumbersVisibility() {
    setShowsLineNumbers(settings::showsLineNumbers().get());
}

void TextEditorViewController::setWrapsText(bool wraps) {
    textView_->setWrapsText(wraps);
}

void TextEditorViewController::setShowsLineNumbers(bool shows) {
    lineNumberRulerView_->setVisible(shows);
}

void TextEditorViewController::redisplayInvisibleCharacters() {
    textView_->viewport()->update();
}

// ----- Dropped files

void TextEditorViewController::handleDrop(const QUrl& item) {
    if (!item.isLocalFile()) {
        return;
    }
    const QString path = item.toLocalFile();
    if (platform::isAudioVisualFile(path)) {
        transcribeAudio(item);
        return;
    }
    if (platform::isImageFile(path)) {
        recognizeText(item);
        return;
    }
    // A file or a text too large for the note is said: the person dropped
    // it to see it in the note.
    const TextFileRead read = readOutsideTextFile(path.toStdString(), note_->largestText);
    std::optional<QString> refusal;
    if (read.text) {
        refusal = note_->replaceFromOutside(*read.text, Note::kOpenedFileTitle);
    } else if (read.tooLarge) {
        refusal = QString::fromStdString(read.failure) + QStringLiteral("; the note is left as it is.");
    }
    if (refusal) {
        platform::AlertPresenter::current().beginSheet({*refusal, QString(), {}}, window(), {});
    }
}

void TextEditorViewController::recognizeText(const QUrl& imageFile) {
    reviewSheets_->recognizeText(imageFile);
}

void TextEditorViewController::transcribeAudio(const QUrl& audioFile) {
    reviewSheets_->transcribeAudio(audioFile);
}

// ----- Menu actions

void TextEditorViewController::selectCurrentLine() {
    selectCaretLine(*textView_);
}

void TextEditorViewController::selectCurrentParagraph() {
    selectCaretParagraph(*textView_);
}

void TextEditorViewController::selectCurrentWord() {
    selectCaretWord(*textView_);
}

void TextEditorViewController::changeFontSize(double step) {
    const double stored = settings::baseFontSize().get();
    const double current =
        stored == 0 ? Styles::defaultBaseFontSize : std::max(stored, Styles::minimumBaseFontSize);
    Styles::shared().setBaseFontSize(current + step);
    refreshHighlighting();
}

void TextEditorViewController::increaseFontSize() {
    changeFontSize(1);
}

void TextEditorViewController::decreaseFontSize() {
    changeFontSize(-1);
}

void TextEditorViewController::defaultFontSize() {
    Styles::shared().setBaseFontSize(0);
    refreshHighlighting();
}

void TextEditorViewController::goToLineNumber() {
    ShellServices* shell = host_.sheetHost();
    if (shell == nullptr) {
        return;
    }
    auto prompt = std::make_shared<InputWindowController>();
    prompt->title = QStringLiteral("Line Number:");
    prompt->windowTitle = QStringLiteral("Go to Line");
    const std::weak_ptr<InputWindowController> weakPrompt = prompt;
    const auto end = [shell, weakPrompt] {
        if (auto shown = weakPrompt.lock()) {
            shell->endSheet(shown);
        }
    };
    prompt->didCancel = end;
    prompt->didOK = [end,
                     controller = QPointer<TextEditorViewController>(this)](std::optional<QString> answer) {
        end();
        // A whole decimal number, as typed: no spaces around it.
        if (controller == nullptr || !answer || answer->isEmpty() || answer->trimmed() != *answer) {
            return;
        }
        bool ok = false;
        const qlonglong line = answer->toLongLong(&ok, 10);
        if (ok) {
            controller->textView_->moveCaretToLine(line);
        }
    };
    shell->beginSheet(prompt);
}

bool TextEditorViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textView_->viewport() || event->type() != QEvent::Wheel) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
        return false;
    }
    constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
    fontSizeWheelTurn_ += wheel->angleDelta().y();
    for (; fontSizeWheelTurn_ >= kNotch; fontSizeWheelTurn_ -= kNotch) {
        increaseFontSize();
    }
    for (; fontSizeWheelTurn_ <= -kNotch; fontSizeWheelTurn_ += kNotch) {
        decreaseFontSize();
    }
    return true;
}

const QString TextEditorViewController::kRunUnderWayNotice =
    QStringLiteral("A command is running, so your typing was not added. Press Escape to cancel the command.");

void TextEditorViewController::tellEditRefused(const QString& why) {
    QApplication::beep();
    if (!why.isEmpty()) {
        platform::AlertPresenter::current().beginSheet({why, QString(), {}}, window(), {});
        return;
    }
    // A preview says so itself; a run under way needs saying, but only one
    // that Escape can stop: the notice tells the person to press it.
    if (!editable_ && host_.runIsCancellable()) {
        showRunUnderWayNotice();
    }
}

void TextEditorViewController::tellUndoGivenBack(const QString& why) {
    if (undoGivenBackNotice_ == nullptr) {
        undoGivenBackNotice_ = new CaretNotice(why, *textView_);
        // Said where the key was pressed: whatever the person does next to
        // the text (a key, a click, a redo) leaves the notice behind.
        const auto hide = [notice = undoGivenBackNotice_] { notice->hide(); };
        connect(textView_, &QPlainTextEdit::cursorPositionChanged, undoGivenBackNotice_, hide);
        connect(textView_, &NoteTextView::documentReplaced, undoGivenBackNotice_, hide);
        connect(note_.get(), &Note::changed, undoGivenBackNotice_, hide);
    }
    undoGivenBackNotice_->setText(why);
    undoGivenBackNotice_->showAtCaret();
}

void TextEditorViewController::showRunUnderWayNotice() {
    if (runUnderWayNotice_ == nullptr) {
        runUnderWayNotice_ = new CaretNotice(kRunUnderWayNotice, *textView_);
    }
    runUnderWayNotice_->showAtCaret();
}

// ----- FrontEditor

void TextEditorViewController::setEditable(bool editable) {
    editable_ = editable;
    // The run that refused the typing is over: what is typed now goes in.
    if (editable && runUnderWayNotice_ != nullptr) {
        runUnderWayNotice_->hide();
    }
    textView_->setEditable(editable && !textView_->isPreviewing());
}

bool TextEditorViewController::hasWindow() const {
    return window() != this;
}

}  // namespace scrivloom
