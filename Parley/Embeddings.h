/*
 * Declares the embeddings query and answer types with their JSON decode and encode hooks. The
 * answer nests one entry per vector and its own usage type, and only the answer types compare
 * equal member by member.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"

namespace parley {

// The body of an embeddings request; both keys always written.
struct EmbeddingsQuery {
    Model model;
    // A single text, so one query sends one input string.
    std::string input;

    static EmbeddingsQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The vectors made for the input; every key is required.
struct EmbeddingsResult {
    struct Embedding {
        std::string object;
        std::vector<double> embedding;
        std::int64_t index = 0;

        bool operator==(const Embedding&) const = default;
        static Embedding decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };
    // Separate from the shared token usage and holds only two counts.
    struct Usage {
        std::int64_t promptTokens = 0;  // "prompt_tokens"
        std::int64_t totalTokens = 0;   // "total_tokens"

        bool operator==(const Usage&) const = default;
        static Usage decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };

    std::vector<Embedding> data;
    // Plain text here, unlike the Model-typed model of the query.
    std::string model;
    Usage usage;

    bool operator==(const EmbeddingsResult&) const = default;
    static EmbeddingsResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
