/*
 * Converts embedding queries and answers to and from JSON. An answer holds a list of embeddings,
 * each a vector of doubles with its index. It also holds the model name and a usage of its own
 * two-count type rather than the shared token usage.
 */
#include "Parley/Embeddings.h"

namespace parley {

EmbeddingsQuery EmbeddingsQuery::decode(const json::ObjectReader& reader) {
    EmbeddingsQuery query;
    query.model = reader.required<std::string>("model");
    query.input = reader.required<std::string>("input");
    return query;
}

void EmbeddingsQuery::encode(json::ObjectWriter& writer) const {
    writer.required("model", model);
    writer.required("input", input);
}

EmbeddingsResult::Embedding EmbeddingsResult::Embedding::decode(const json::ObjectReader& reader) {
    Embedding embedding;
    embedding.object = reader.required<std::string>("object");
    // The vector is read whole as an array of doubles, and its length is not checked here.
    embedding.embedding = reader.required<std::vector<double>>("embedding");
    embedding.index = reader.required<std::int64_t>("index");
    return embedding;
}

void EmbeddingsResult::Embedding::encode(json::ObjectWriter& writer) const {
    writer.required("object", object);
    writer.required("embedding", embedding);
    writer.required("index", index);
}

// Reads only the prompt and total counts; this usage has no completion count.
EmbeddingsResult::Usage EmbeddingsResult::Usage::decode(const json::ObjectReader& reader) {
    Usage usage;
    usage.promptTokens = reader.required<std::int64_t>("prompt_tokens");
    usage.totalTokens = reader.required<std::int64_t>("total_tokens");
    return usage;
}

void EmbeddingsResult::Usage::encode(json::ObjectWriter& writer) const {
    writer.required("prompt_tokens", promptTokens);
    writer.required("total_tokens", totalTokens);
}

EmbeddingsResult EmbeddingsResult::decode(const json::ObjectReader& reader) {
    EmbeddingsResult result;
    // Data is read first, then model and usage, all required; the writer keeps this order.
    result.data = reader.required<std::vector<Embedding>>("data");
    result.model = reader.required<std::string>("model");
    result.usage = reader.required<Usage>("usage");
    return result;
}

void EmbeddingsResult::encode(json::ObjectWriter& writer) const {
    writer.required("data", data);
    writer.required("model", model);
    writer.required("usage", usage);
}

}  // namespace parley
