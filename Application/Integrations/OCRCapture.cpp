/*
 * Runs text recognition on an image away from the calling thread and turns the recognised lines
 * into text, plain or positional as the settings choose. readImage is the step before it, decoding
 * a file under a raised size limit. Success and failure both reach the completion through
 * handleResults, on the global queue.
 */
#include "Application/Integrations/OCRCapture.h"

#include <QImageReader>
#include <mutex>

#include "Application/Commands/Settings.h"
#include "Application/Integrations/RecognitionLog.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Vision/TextRecognition.h"

namespace scrivloom {
namespace {

constexpr const char* kDefaultLanguage = "en-US";
// Qt's default of 128 MiB turns away a colour A4 page at 600 dpi (133 MiB).
constexpr int kDecodedImageLimitMiB = 1024;

// On failure the platform's error is logged and becomes the reason, with a full stop appended. On
// success the text form is chosen by useVisualOCR as read when the results arrive, and all
// observations are passed along.
void handleResults(const platform::TextRecognitionResult& result, const OCRCapture::Completion& completion) {
    if (!result.succeeded) {
        qCInfo(lcRecognition, "Unable to perform the requests: %s.", result.error.c_str());
        completion(std::nullopt, std::nullopt, QString::fromStdString(result.error) + u'.');
        return;
    }
    const bool visual = settings::useVisualOCR().get();
    completion(visual ? OCRCapture::layoutText(result.observations, 1.0)
                      : OCRCapture::plainText(result.observations),
               result.observations, QString());
}

}  // namespace

void OCRCapture::recognizeText(QImage image, Completion completion) {
    // An unset language and an empty one both fall back to en-US.
    std::string language = settings::ocrLanguage().get().value_or("");
    if (language.empty()) {
        language = kDefaultLanguage;
    }
    platform::Dispatch::global().async(
        [image = std::move(image), completion = std::move(completion), language] {
            handleResults(platform::recognizeText(image, {language}), completion);
        });
}

QImage OCRCapture::readImage(const QString& path, QString* failure) {
    // The limit is the whole process's, so it is raised once, for every reader.
    static std::once_flag raised;
    std::call_once(raised, [] { QImageReader::setAllocationLimit(kDecodedImageLimitMiB); });
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() && failure != nullptr) {
        *failure = QStringLiteral("The file cannot be read as an image (%1).").arg(reader.errorString());
    }
    return image;
}

QString OCRCapture::plainText(const Observations& observations) {
    QString text;
    for (const platform::RecognizedTextObservation& observation : observations) {
        // Only the best candidate of each line is used. A line with no candidate adds nothing, not
        // even its space.
        if (const auto best = observation.topCandidates(1); !best.empty()) {
            text += best.front().string + QLatin1Char(' ');
        }
    }
    return text;
}

}  // namespace scrivloom
