/*
 * Converts edit queries and answers to and from JSON, and each decode reads the keys its encode
 * writes. Unlike chat and completions, the answer has no id or model and does not use the shared
 * choice-result helpers.
 */
#include "Parley/Edits.h"

namespace parley {

EditsQuery EditsQuery::decode(const json::ObjectReader& reader) {
    EditsQuery query;
    query.model = reader.required<std::string>("model");
    query.input = reader.optional<std::string>("input");
    query.instruction = reader.required<std::string>("instruction");
    query.n = reader.optional<std::int64_t>("n");
    query.temperature = reader.optional<double>("temperature");
    // The key is camel case "topP", unlike the "top_p" used by chat and completion queries.
    query.topP = reader.optional<double>("topP");
    return query;
}

void EditsQuery::encode(json::ObjectWriter& writer) const {
    writer.required("model", model);
    writer.optional("input", input);
    writer.required("instruction", instruction);
    writer.optional("n", n);
    writer.optional("temperature", temperature);
    writer.optional("topP", topP);
}

// A choice holds only text and index; edits have no finish reason.
EditsResult::Choice EditsResult::Choice::decode(const json::ObjectReader& reader) {
    Choice choice;
    choice.text = reader.required<std::string>("text");
    choice.index = reader.required<std::int64_t>("index");
    return choice;
}

void EditsResult::Choice::encode(json::ObjectWriter& writer) const {
    writer.required("text", text);
    writer.required("index", index);
}

// Read and written in the order object, created, choices, usage.
EditsResult EditsResult::decode(const json::ObjectReader& reader) {
    EditsResult result;
    result.object = reader.required<std::string>("object");
    result.created = reader.required<double>("created");
    result.choices = reader.required<std::vector<Choice>>("choices");
    result.usage = reader.required<Usage>("usage");
    return result;
}

void EditsResult::encode(json::ObjectWriter& writer) const {
    writer.required("object", object);
    writer.required("created", created);
    writer.required("choices", choices);
    writer.required("usage", usage);
}

}  // namespace parley
