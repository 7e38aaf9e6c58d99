#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace support {

// Writes `text` spoken by espeak-ng (its default English voice) to the WAV
// file `path`; false when the speech could not be made.
bool speak(const QString& text, const std::filesystem::path& path);

// A WAV file of 16-bit samples: `channels` interleaved at `rate` per second.
void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate,
              int channels);

// The samples of a 16-bit WAV file as written by espeak-ng or writeWav, and
// their rate; empty when the file is not such a WAV.
struct WavSamples {
    std::vector<std::int16_t> samples;
    int rate = 0;
    int channels = 0;
};
WavSamples readWav(const std::filesystem::path& path);

}  // namespace support
