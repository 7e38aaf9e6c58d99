#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "Platform/Vision/TextRecognition.h"

// The engine's side of the vision module: what recognizeText
// (TextRecognition.h) promises, done over the Tesseract library, which only
// this module links.
namespace platform::visionengine {

TextRecognitionResult recognizeText(const QImage& image, const std::vector<std::string>& languageTags);

}  // namespace platform::visionengine
