/*
 * Runs text recognition on dropped images and speech transcription on dropped audio, showing each
 * outcome in a review sheet the host makes. beginReviewSheet creates the sheet, records it as the
 * current one and wires its actions; recognizeText and transcribeAudio then start an engine whose
 * main-queue callbacks fill the sheet with a result, progress or error. Callbacks hold the sheet
 * and this object only weakly, so late results for a closed sheet are dropped, and a shared
 * BusyWhileWaiting keeps the spinner up until the first of them ends it.
 */
#include "Application/Editor/ReviewSheets.h"

#include <QImageReader>
#include <QPointer>

#include "Application/Commands/GlobalSpinner.h"
#include "Application/Editor/ConfirmOCRWindowController.h"
#include "Application/Editor/EditorHost.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {
namespace {

const QString kImageErrorMessage =
    QStringLiteral("An error occurred while recognizing text from this image file.");
const QString kAudioErrorMessage =
    QStringLiteral("An error occurred while recognizing speech from this audio file.");

// Keeps the application's busy indicator running while an engine works for a
// review sheet, and lowers it exactly once: when the work reports, is stopped,
// or is dropped without a word.
class BusyWhileWaiting {
public:
    BusyWhileWaiting() { GlobalSpinner::start(true); }
    BusyWhileWaiting(const BusyWhileWaiting&) = delete;
    BusyWhileWaiting& operator=(const BusyWhileWaiting&) = delete;
    ~BusyWhileWaiting() {
        if (!ended_) {
            // The last holder may be an engine's worker; the count belongs to the main thread.
            platform::Dispatch::main().async([] { GlobalSpinner::stop(); });
        }
    }
    void end() {
        if (!ended_) {
            ended_ = true;
            GlobalSpinner::stop();
        }
    }

private:
    bool ended_ = false;
};

}  // namespace

ReviewSheets::ReviewSheets(EditorHost& host, RecognitionEngines engines, QObject* parent)
    : QObject(parent), host_(host), engines_(std::move(engines)) {}

std::shared_ptr<ConfirmOCRWindowController> ReviewSheets::beginReviewSheet(const QString& errorMessage) {
    std::shared_ptr<ConfirmOCRWindowController> sheet = host_.makeReviewSheet();
    // The host may decline to make a sheet; then no work starts.
    if (!sheet) {
        return nullptr;
    }
    confirmOCRWindowController() = sheet;
    sheet->errorMessage = errorMessage;
    const std::weak_ptr<ConfirmOCRWindowController> weakSheet = sheet;
    const QPointer<ReviewSheets> controller(this);
    const auto end = [controller, weakSheet] {
        if (auto shown = weakSheet.lock(); shown && controller != nullptr) {
            controller->host_.endReviewSheet(shown);
        }
    };
    // Text the note refuses stays in the sheet, to be inserted once it can.
    sheet->saveAndInsert = [controller, end](const QString& accepted) {
        // A false from finishCommand keeps the sheet open with its text; end() closes it only
        // while both the sheet and this controller still exist.
        if (controller == nullptr || controller->host_.finishCommand(accepted, false)) {
            end();
        }
    };
    sheet->discardAndClose = end;
    sheet->stopProccessing = end;
    // The sheet enters its waiting state before the host shows it.
    sheet->beginWaiting();
    host_.beginReviewSheet(sheet);
    return sheet;
}

void ReviewSheets::recognizeText(const QUrl& imageFile) {
    const std::shared_ptr<ConfirmOCRWindowController> sheet = beginReviewSheet(kImageErrorMessage);
    if (!sheet) {
        return;
    }
    const QString path = imageFile.toLocalFile();
    // An unreadable file fails at once, with the reader's reason added, and starts neither the
    // spinner nor the engine.
    if (QImageReader reader(path); !reader.canRead()) {
        sheet->errorMessage +=
            QStringLiteral("\n\nThe file cannot be read as an image (%1).").arg(reader.errorString());
        sheet->showError();
        return;
    }
    engines_.textRecognizer->recognizeText(
        path, [weakSheet = std::weak_ptr<ConfirmOCRWindowController>(sheet),
               busy = std::make_shared<BusyWhileWaiting>()](
                  std::optional<QString> text, std::optional<TextRecognizer::Observations> observations,
                  const QString& error) {
            busy->end();
            const auto shown = weakSheet.lock();
            if (!shown) {
                return;
            }
            if (!text) {
                // An empty error leaves the generic message as it is.
                if (!error.isEmpty()) {
                    shown->errorMessage += QStringLiteral("\n\n") + error;
                }
                shown->showError();
                return;
            }
            shown->text = std::move(text);
            shown->observations = std::move(observations);
            shown->showResult();
        });
}

void ReviewSheets::transcribeAudio(const QUrl& audioFile) {
    const std::shared_ptr<ConfirmOCRWindowController> sheet = beginReviewSheet(kAudioErrorMessage);
    if (!sheet) {
        return;
    }
    const std::weak_ptr<ConfirmOCRWindowController> weakSheet = sheet;
    const auto busy = std::make_shared<BusyWhileWaiting>();
    // Replaces the plain close set by beginReviewSheet: stopping cancels the transcriber, after
    // which its contract rules out didFinish, and shows what was transcribed so far as the result.
    sheet->stopProccessing = [controller = QPointer<ReviewSheets>(this), weakSheet, busy] {
        busy->end();
        const auto shown = weakSheet.lock();
        if (!shown || controller == nullptr) {
            return;
        }
        const std::shared_ptr<Transcriber>& transcriber = controller->transcriber_;
        if (transcriber) {
            transcriber->cancel();
        }
        shown->text = transcriber ? transcriber->transcription() : QString();
        shown->timestamps =
            transcriber ? transcriber->transcriptionWords() : std::vector<Transcriber::Words>();
        shown->showResult();
    };
    // The newest transcriber replaces any earlier one, and stopProccessing reads whichever is
    // current when the user stops.
    transcriber_ = engines_.makeTranscriber(audioFile.toLocalFile());
    // Shares busy with stopProccessing, so whichever comes first lowers the spinner.
    transcriber_->didFinish = [weakSheet, busy](std::optional<QString> text,
                                                std::vector<Transcriber::Words> words, const QString& error) {
        busy->end();
        const auto shown = weakSheet.lock();
        if (!shown) {
            return;
        }
        if (text) {
            shown->text = std::move(text);
            shown->timestamps = std::move(words);
            shown->showResult();
        } else {
            // Unlike text recognition, the message is rebuilt from the audio message rather than
            // appended to.
            shown->errorMessage = kAudioErrorMessage + QStringLiteral("\n\n") + error;
            shown->showError();
        }
    };
    transcriber_->didProgress = [weakSheet](const QString& partial) {
        if (const auto shown = weakSheet.lock()) {
            shown->showProgress(partial);
        }
    };
    // The callbacks are set before start, which per its contract only schedules them on the main
    // queue.
    transcriber_->start();
}

}  // namespace scrivloom
