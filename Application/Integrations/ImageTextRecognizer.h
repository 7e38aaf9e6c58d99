#pragma once

#include "Application/Editor/Recognition.h"

namespace scrivloom {

// The editor's text recognition of image files, done by OCRCapture.
class ImageTextRecognizer final : public TextRecognizer {
public:
    // Reads the image off the main thread; an unreadable image or one without
    // text completes with nothing.
    void recognizeText(const QString& path,
                       std::function<void(std::optional<QString> text, QString error)> completion) override;
};

// The engines the application installs in its editors: text recognition by
// ImageTextRecognizer; speech transcription is not available yet.
RecognitionEngines installedRecognitionEngines();

}  // namespace scrivloom
