#include "Application/Integrations/ImageTextRecognizer.h"

#include "Application/Integrations/OCRCapture.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

void ImageTextRecognizer::recognizeText(const QString& path, Completion completion) {
    auto finish = [completion = std::move(completion)](std::optional<QString> text,
                                                       std::optional<Observations> observations) {
        platform::Dispatch::main().async(
            [completion, text = std::move(text), observations = std::move(observations)] {
                completion(text, observations, QString());
            });
    };
    platform::Dispatch::global().async([path, finish = std::move(finish)] {
        QImage image = OCRCapture::readImage(path);
        if (image.isNull()) {
            finish(std::nullopt, std::nullopt);
            return;
        }
        OCRCapture::recognizeText(
            std::move(image),
            [finish](std::optional<QString> text, std::optional<OCRCapture::Observations> observations) {
                finish(std::move(text), std::move(observations));
            });
    });
}

}  // namespace scrivloom
