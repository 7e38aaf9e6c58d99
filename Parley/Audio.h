#pragma once

#include <optional>
#include <string>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"
#include "Parley/MultipartFormData.h"

namespace parley {

// A recording to transcribe. Sent as a multipart form: the file as "file"
// (content type "audio/mpeg" whatever it holds, named `fileName`), then "model",
// and "prompt", "temperature" and "language" only when present. Its JSON form
// carries the file as Base64 text under "file".
struct AudioTranscriptionQuery {
    Bytes file;
    std::string fileName;
    Model model;
    std::optional<std::string> prompt = std::nullopt;
    std::optional<double> temperature = std::nullopt;
    std::optional<std::string> language = std::nullopt;

    Bytes encodeFormData(const std::string& boundary) const;
    bool operator==(const AudioTranscriptionQuery&) const = default;
    static AudioTranscriptionQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// A recording to translate into English: as the transcription query, without a language.
struct AudioTranslationQuery {
    Bytes file;
    std::string fileName;
    Model model;
    std::optional<std::string> prompt = std::nullopt;
    std::optional<double> temperature = std::nullopt;

    Bytes encodeFormData(const std::string& boundary) const;
    bool operator==(const AudioTranslationQuery&) const = default;
    static AudioTranslationQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The recognised text ("text", required).
struct AudioText {
    std::string text;

    bool operator==(const AudioText&) const = default;
    static AudioText decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

using AudioTranscriptionResult = AudioText;
using AudioTranslationResult = AudioText;

}  // namespace parley
