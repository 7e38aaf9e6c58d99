#pragma once

#include "Platform/Speech/AudioDecoding.h"
#include "Platform/Speech/SpeechRecognition.h"

// Decoding and recognition live in a module of their own (Engine/), loaded
// when the first file is decoded or the first speech recognised: FFmpeg's
// and pocketsphinx's libraries, and the well over a hundred those need, took
// a large share of every start though few runs transcribe anything. The
// module is built with the program from the same sources and compiler, so
// the table below passes the public C++ types as they are.
namespace platform {

struct SpeechEngine {
    DecodedAudio (*decodeSpeechAudio)(const std::string& path, const std::atomic<bool>& cancelled);
    SpeechRecognitionResult (*recognizeSpeech)(const std::vector<std::int16_t>& samples,
                                               const SpeechRecognitionOptions& options,
                                               const SpeechRecognitionEvents& events,
                                               const std::atomic<bool>& cancelled);
};

// The name under which the module exports its table, a `const SpeechEngine`.
inline constexpr const char* kSpeechEngineSymbol = "scrivloom_speech_engine";

}  // namespace platform
