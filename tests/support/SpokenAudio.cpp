/*
 * Makes and reads 16-bit PCM WAV files. speak has espeak-ng write one, and writeWav lays out the
 * 44-byte header and the samples itself in little-endian order. readWav walks the RIFF chunks of
 * either kind to get back the rate, channels and samples.
 */
#include "tests/support/SpokenAudio.h"

#include <QProcess>
#include <QtEndian>
#include <cstring>
#include <fstream>
#include <iterator>

namespace support {

bool speak(const QString& text, const std::filesystem::path& path) {
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), QString::fromStdString(path.string()), text});
    // 44 bytes is the header alone (RIFF 12, fmt chunk 24, data header 8, as writeWav lays them
    // out), so a larger file holds at least some speech. The wait gives up after 60 seconds.
    return espeak.waitForFinished(60000) && espeak.exitStatus() == QProcess::NormalExit &&
           espeak.exitCode() == 0 && std::filesystem::file_size(path) > 44;
}

namespace {

template <typename T>
void put(std::string& bytes, T value) {
    char little[sizeof(T)];
    // Stores the value's bytes least significant first, whatever the host's byte order.
    qToLittleEndian(value, little);
    bytes.append(little, sizeof(T));
}

}  // namespace

void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate,
              int channels) {
    const auto dataSize = static_cast<quint32>(samples.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, so 3
    // samples give 6 data bytes and 42.
    put<quint32>(bytes, 36 + dataSize);
    bytes += "WAVEfmt ";
    put<quint32>(bytes, 16);
    // Format 1 is uncompressed PCM.
    put<quint16>(bytes, 1);
    put<quint16>(bytes, static_cast<quint16>(channels));
    put<quint32>(bytes, static_cast<quint32>(rate));
    // Byte rate and block align for 16-bit samples: 16000 Hz mono gives 32000 bytes per second and
    // 2 bytes per frame.
    put<quint32>(bytes, static_cast<quint32>(rate * channels * 2));
    put<quint16>(bytes, static_cast<quint16>(channels * 2));
    put<quint16>(bytes, 16);
    bytes += "data";
    put<quint32>(bytes, dataSize);
    for (const std::int16_t sample : samples) {
        put<qint16>(bytes, sample);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

WavSamples readWav(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WavSamples wav;
    // Anything without RIFF at 0 and WAVE at 8 returns no samples, with rate and channels 0.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return wav;
    }
    // Walks the chunks: "fmt " gives the layout, "data" the samples.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = qFromLittleEndian<quint32>(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more than the file holds is cut to what remains, so reads stay
        // inside bytes.
        size = std::min(size, bytes.size() - body);
        if (id == "fmt " && size >= 16) {
            // The channel count sits 2 bytes into fmt and the rate 4 bytes in; the format code and
            // bit depth are not checked.
            wav.channels = qFromLittleEndian<quint16>(bytes.data() + body + 2);
            wav.rate = static_cast<int>(qFromLittleEndian<quint32>(bytes.data() + body + 4));
        } else if (id == "data") {
            // An odd trailing byte is dropped, and a later data chunk replaces an earlier one.
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                wav.samples[i] = qFromLittleEndian<qint16>(bytes.data() + body + 2 * i);
            }
        }
        // Chunks are padded to an even length: a 5-byte data chunk at 36 has its body at 44, and
        // the next chunk starts at 50.
        at = body + size + (size & 1);
    }
    return wav;
}

}  // namespace support
