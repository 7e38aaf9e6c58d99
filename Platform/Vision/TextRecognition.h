#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "Platform/Vision/RecognizedTextObservation.h"

namespace platform {

struct TextRecognitionResult {
    // False when the engine could not run (language not installed, no image).
    bool succeeded = false;
    // Why it could not run, without a closing full stop: callers put it into
    // a sentence of their own. Empty on success.
    std::string error;
    // The text lines found, in reading order; empty when the image holds no
    // text.
    std::vector<RecognizedTextObservation> observations;
};

// Finds the text lines in `image` with the engine's most accurate mode, reading
// the languages named by `languageTags` (see RecognitionLanguages.h).
// Blocks for as long as recognition takes: call it off the main thread. Safe
// to call from several threads at once.
TextRecognitionResult recognizeText(const QImage& image, const std::vector<std::string>& languageTags);

}  // namespace platform
