#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"
#include "Parley/TokenUsage.h"

namespace parley {

// The body of a text-completion request. "model", "prompt" and "stream" are
// always written, then the optionals that hold a value, in the order
// temperature, max_tokens, top_p, frequency_penalty, presence_penalty, stop, user.
struct CompletionsQuery {
    Model model;
    std::string prompt;
    std::optional<double> temperature = std::nullopt;
    std::optional<std::int64_t> maxTokens = std::nullopt;
    std::optional<double> topP = std::nullopt;
    std::optional<double> frequencyPenalty = std::nullopt;
    std::optional<double> presencePenalty = std::nullopt;
    std::optional<std::vector<std::string>> stop = std::nullopt;
    std::optional<std::string> user = std::nullopt;
    // Set by the client only: true for its streaming operation.
    bool stream = false;

    static CompletionsQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The answer of a completion request, and one event of a streamed one.
struct CompletionsResult {
    struct Choice {
        std::string text;
        std::int64_t index = 0;
        std::optional<std::string> finishReason = std::nullopt;  // "finish_reason"

        bool operator==(const Choice&) const = default;
        static Choice decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };
    using Usage = TokenUsage;

    std::string id;
    std::string object;
    double created = 0;
    Model model;
    std::vector<Choice> choices;
    std::optional<Usage> usage = std::nullopt;

    bool operator==(const CompletionsResult&) const = default;
    static CompletionsResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
