/*
 * Reads an image file on a global queue and passes it to OCRCapture for recognition. Every outcome
 * comes back to the main queue for the completion, including a file that cannot be read.
 */
#include "Application/Integrations/ImageTextRecognizer.h"

#include "Application/Integrations/OCRCapture.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

void ImageTextRecognizer::recognizeText(const QString& path, Completion completion) {
    auto finish = [completion = std::move(completion)](std::optional<QString> text,
                                                       std::optional<Observations> observations,
                                                       QString failure) {
        // OCRCapture calls its completion on a global queue. Each outcome, failure or not, is
        // therefore posted again to the main queue before the caller's completion sees it.
        platform::Dispatch::main().async(
            [completion, text = std::move(text), observations = std::move(observations),
             failure = std::move(failure)] { completion(text, observations, failure); });
    };
    platform::Dispatch::global().async([path, finish = std::move(finish)] {
        QString failure;
        QImage image = OCRCapture::readImage(path, &failure);
        if (image.isNull()) {
            finish(std::nullopt, std::nullopt, failure);
            return;
        }
        OCRCapture::recognizeText(std::move(image), finish);
    });
}

}  // namespace scrivloom
