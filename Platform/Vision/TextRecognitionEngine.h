#pragma once

#include "Platform/Vision/TextRecognition.h"

// Recognition lives in a module of its own (Engine/), loaded when the first
// image is read: the engine's library and the several dozen it needs (image
// formats, OpenMP) took a large share of every start though few runs read
// an image. The module is built with the program from the same sources and
// compiler, so the table below passes the public C++ types as they are.
namespace platform {

struct TextRecognitionEngine {
    TextRecognitionResult (*recognizeText)(const QImage& image, const std::vector<std::string>& languageTags);
};

// The name under which the module exports its table, a
// `const TextRecognitionEngine`.
inline constexpr const char* kTextRecognitionEngineSymbol = "scrivloom_vision_engine";

}  // namespace platform
