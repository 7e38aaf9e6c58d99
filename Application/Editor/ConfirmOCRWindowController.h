#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Editor/Recognition.h"
#include "Platform/Vision/RecognizedTextObservation.h"

namespace scrivloom {

// The review sheet for text recognised in an image or transcribed from an
// audio or video file, as the flows that recognise text fill it in. The
// capture layer gives it its window; commands and the editor only set its
// fields and call its operations. Main thread only.
class ConfirmOCRWindowController {
public:
    virtual ~ConfirmOCRWindowController();

    // Shown by showError().
    QString errorMessage;
    // The recognised text; nothing until a recognition delivers one.
    std::optional<QString> text;
    // The timed segments of a transcription; nothing for a recognition.
    std::optional<std::vector<Transcriber::Words>> timestamps;
    // The text lines of a recognition, from which the sheet rebuilds the plain and
    // the positional form; nothing for a transcription.
    std::optional<std::vector<platform::RecognizedTextObservation>> observations;
    // Called with the text the user accepted.
    std::function<void(const QString& accepted)> saveAndInsert;
    std::function<void()> discardAndClose;
    // The sheet's stop button while it waits.
    std::function<void()> stopProccessing;

    // The waiting state: a spinner and a stop button.
    virtual void beginWaiting() = 0;
    // Ends waiting and shows `text`, `timestamps` or `observations`.
    virtual void showResult() = 0;
    // Shows `errorMessage` and stops the spinner.
    virtual void showError() = 0;
    // Shows what a running transcription has heard so far, scrolled to its
    // end; `text` is left as it is.
    virtual void showProgress(const QString& partial) = 0;
};

// The sheet of the latest recognition, shared by image and audio drops on the
// editor and by screen capture: empty at start; each new recognition stores
// its own sheet here, which releases the one it replaces, and hands its
// results to the sheet held here. Emptied when the application's event loop
// ends, while the windows it belongs to still exist.
std::shared_ptr<ConfirmOCRWindowController>& confirmOCRWindowController();

}  // namespace scrivloom
