#pragma once

#include <cstdint>

#include "Parley/JsonCoding.h"

namespace parley {

// The token counts of one request ("prompt_tokens", "completion_tokens",
// "total_tokens", all required), as the chat, completion and edit answers carry them.
struct TokenUsage {
    std::int64_t promptTokens = 0;
    std::int64_t completionTokens = 0;
    std::int64_t totalTokens = 0;

    bool operator==(const TokenUsage&) const = default;
    static TokenUsage decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
