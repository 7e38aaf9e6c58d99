#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Speech/AudioDecoding.h"
#include "Platform/Speech/SpeechRecognition.h"

// The engine's side of the speech module: what decodeSpeechAudio and
// recognizeSpeech (AudioDecoding.h, SpeechRecognition.h) promise, done over
// the FFmpeg and pocketsphinx libraries, which only this module links.
namespace platform::speechengine {

DecodedAudio decodeSpeechAudio(const std::string& path, const std::atomic<bool>& cancelled);

SpeechRecognitionResult recognizeSpeech(const std::vector<std::int16_t>& samples,
                                        const SpeechRecognitionOptions& options,
                                        const SpeechRecognitionEvents& events,
                                        const std::atomic<bool>& cancelled);

}  // namespace platform::speechengine
