#include "Application/Integrations/ImageTextRecognizer.h"

#include <QImageReader>

#include "Application/Integrations/OCRCapture.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

void ImageTextRecognizer::recognizeText(const QString& path,
                                        std::function<void(std::optional<QString>, QString)> completion) {
    auto finish = [completion = std::move(completion)](std::optional<QString> text) {
        platform::Dispatch::main().async(
            [completion, text = std::move(text)] { completion(text, QString()); });
    };
    platform::Dispatch::global().async([path, finish = std::move(finish)] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            finish(std::nullopt);
            return;
        }
        OCRCapture::recognizeText(
            std::move(image), [finish](std::optional<QString> text, std::optional<OCRCapture::Observations>) {
                finish(std::move(text));
            });
    });
}

RecognitionEngines installedRecognitionEngines() {
    RecognitionEngines engines = unavailableRecognitionEngines();
    engines.textRecognizer = std::make_shared<ImageTextRecognizer>();
    return engines;
}

}  // namespace scrivloom
