#pragma once

#include "Application/Editor/Recognition.h"

namespace scrivloom {

// The engines the application installs in its editors: text recognition by
// ImageTextRecognizer, speech transcription by SpeechTranscriber.
RecognitionEngines installedRecognitionEngines();

}  // namespace scrivloom
