/*
 * Converts text-completion queries and their answers to and from JSON. The answer shares its id,
 * object, created, model and choices coding with chat through the detail helpers, and adds an
 * optional usage. Each choice holds a text, an index and an optional finish reason.
 */
#include "Parley/Completions.h"

#include "Parley/ChoiceResultCoding.h"

namespace parley {

CompletionsQuery CompletionsQuery::decode(const json::ObjectReader& reader) {
    CompletionsQuery query;
    query.model = reader.required<std::string>("model");
    query.prompt = reader.required<std::string>("prompt");
    // Stream is required when decoding, although only the client sets it, so a body lacking it
    // fails.
    query.stream = reader.required<bool>("stream");
    query.temperature = reader.optional<double>("temperature");
    query.maxTokens = reader.optional<std::int64_t>("max_tokens");
    query.topP = reader.optional<double>("top_p");
    query.frequencyPenalty = reader.optional<double>("frequency_penalty");
    query.presencePenalty = reader.optional<double>("presence_penalty");
    query.stop = reader.optional<std::vector<std::string>>("stop");
    query.user = reader.optional<std::string>("user");
    return query;
}

void CompletionsQuery::encode(json::ObjectWriter& writer) const {
    writer.required("model", model);
    writer.required("prompt", prompt);
    writer.required("stream", stream);
    writer.optional("temperature", temperature);
    writer.optional("max_tokens", maxTokens);
    writer.optional("top_p", topP);
    writer.optional("frequency_penalty", frequencyPenalty);
    writer.optional("presence_penalty", presencePenalty);
    writer.optional("stop", stop);
    writer.optional("user", user);
}

CompletionsResult::Choice CompletionsResult::Choice::decode(const json::ObjectReader& reader) {
    Choice choice;
    // Text is read before index, and the writer below keeps the same order.
    choice.text = reader.required<std::string>("text");
    choice.index = reader.required<std::int64_t>("index");
    choice.finishReason = reader.optional<std::string>("finish_reason");
    return choice;
}

void CompletionsResult::Choice::encode(json::ObjectWriter& writer) const {
    writer.required("text", text);
    writer.required("index", index);
    writer.optional("finish_reason", finishReason);
}

CompletionsResult CompletionsResult::decode(const json::ObjectReader& reader) {
    CompletionsResult result;
    // The shared members come first; usage is an optional read, so the member stays empty when the
    // key is missing.
    detail::readChoiceResult(result, reader);
    result.usage = reader.optional<Usage>("usage");
    return result;
}

void CompletionsResult::encode(json::ObjectWriter& writer) const {
    detail::writeChoiceResult(*this, writer);
    writer.optional("usage", usage);
}

}  // namespace parley
