/*
 * Builds the request bodies for audio transcription and translation, and converts these queries
 * and their text answer to and from JSON. Both queries take one list of form entries from
 * commonEntries. The transcription query appends its language to that list. Each encodeFormData
 * passes the list and the caller's boundary to MultipartFormDataBodyBuilder. The JSON decode and
 * encode pairs use the same key names as the members.
 */
#include "Parley/Audio.h"

#include <vector>

namespace parley {
namespace {

// Used for every uploaded file, whatever format its bytes are in or fileName suggests.
constexpr const char* kFileContentType = "audio/mpeg";

// Lifts an optional text into an optional form value; an empty optional stays empty, so the entry
// built from it carries no value.
std::optional<FormValue> formValue(const std::optional<std::string>& text) {
    return text ? std::optional<FormValue>(*text) : std::nullopt;
}

// Same as the text overload, for numbers such as the temperature.
std::optional<FormValue> formValue(const std::optional<double>& number) {
    return number ? std::optional<FormValue>(*number) : std::nullopt;
}

// The parts both queries share, in their order.
std::vector<MultipartFormDataEntry> commonEntries(const Bytes& file, const std::string& fileName,
                                                  const Model& model,
                                                  const std::optional<std::string>& prompt,
                                                  const std::optional<double>& temperature) {
    // The file entry goes first, then model, prompt and temperature; callers only append after
    // these, so this order fixes the start of every audio form.
    return {MultipartFormDataEntry::file("file", fileName, file, kFileContentType),
            MultipartFormDataEntry::string("model", model),
            MultipartFormDataEntry::string("prompt", formValue(prompt)),
            MultipartFormDataEntry::string("temperature", formValue(temperature))};
}

}  // namespace

Bytes AudioTranscriptionQuery::encodeFormData(const std::string& boundary) const {
    auto entries = commonEntries(file, fileName, model, prompt, temperature);
    // Language is appended last, after the shared entries, so it is the only part that differs
    // from a translation form.
    entries.push_back(MultipartFormDataEntry::string("language", formValue(language)));
    return MultipartFormDataBodyBuilder(boundary, std::move(entries)).makeBody();
}

// File, fileName and model are required reads; prompt, temperature and language are optional
// reads, so their members stay empty when the key is missing.
AudioTranscriptionQuery AudioTranscriptionQuery::decode(const json::ObjectReader& reader) {
    AudioTranscriptionQuery query;
    query.file = reader.required<Bytes>("file");
    query.fileName = reader.required<std::string>("fileName");
    query.model = reader.required<std::string>("model");
    query.prompt = reader.optional<std::string>("prompt");
    query.temperature = reader.optional<double>("temperature");
    query.language = reader.optional<std::string>("language");
    return query;
}

void AudioTranscriptionQuery::encode(json::ObjectWriter& writer) const {
    writer.required("file", file);
    writer.required("fileName", fileName);
    writer.required("model", model);
    writer.optional("prompt", prompt);
    writer.optional("temperature", temperature);
    writer.optional("language", language);
}

// Uses the shared entries unchanged, because a translation form has no language part.
Bytes AudioTranslationQuery::encodeFormData(const std::string& boundary) const {
    return MultipartFormDataBodyBuilder(boundary, commonEntries(file, fileName, model, prompt, temperature))
        .makeBody();
}

AudioTranslationQuery AudioTranslationQuery::decode(const json::ObjectReader& reader) {
    AudioTranslationQuery query;
    query.file = reader.required<Bytes>("file");
    query.fileName = reader.required<std::string>("fileName");
    query.model = reader.required<std::string>("model");
    query.prompt = reader.optional<std::string>("prompt");
    query.temperature = reader.optional<double>("temperature");
    return query;
}

void AudioTranslationQuery::encode(json::ObjectWriter& writer) const {
    writer.required("file", file);
    writer.required("fileName", fileName);
    writer.required("model", model);
    writer.optional("prompt", prompt);
    writer.optional("temperature", temperature);
}

// Both result aliases decode through this, and only the text key is read.
AudioText AudioText::decode(const json::ObjectReader& reader) {
    return {reader.required<std::string>("text")};
}

void AudioText::encode(json::ObjectWriter& writer) const {
    writer.required("text", text);
}

}  // namespace parley
