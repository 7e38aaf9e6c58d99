#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The sample rate speech recognition listens at.
inline constexpr int kSpeechSampleRate = 16000;

struct DecodedAudio {
    // False when the file could not be read as audio (or decoding was
    // stopped); `error` then says why.
    bool succeeded = false;
    std::string error;
    // Signed 16-bit samples, one channel, kSpeechSampleRate per second.
    std::vector<std::int16_t> samples;
};

// Decodes the first audio stream of the audio or video file at `path`, of
// any format the installed decoders read, and mixes and resamples it to one
// channel at kSpeechSampleRate. Blocks: call it off the main thread. Stops
// early, without success, once `cancelled` turns true. Thread-safe.
DecodedAudio decodeSpeechAudio(const std::string& path, const std::atomic<bool>& cancelled);

}  // namespace platform
