#pragma once

#include "Application/Editor/Recognition.h"

namespace scrivloom {

// The editor's text recognition of image files, done by OCRCapture.
class ImageTextRecognizer final : public TextRecognizer {
public:
    // Reads the image off the main thread; an unreadable image, or a failed
    // recognition, completes with nothing and the reason, one without text
    // with the empty text.
    void recognizeText(const QString& path, Completion completion) override;
};

}  // namespace scrivloom
