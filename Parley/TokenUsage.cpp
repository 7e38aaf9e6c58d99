/*
 * Reads and writes the three token counts under "prompt_tokens", "completion_tokens" and
 * "total_tokens", in that order.
 */
#include "Parley/TokenUsage.h"

namespace parley {

TokenUsage TokenUsage::decode(const json::ObjectReader& reader) {
    TokenUsage usage;
    usage.promptTokens = reader.required<std::int64_t>("prompt_tokens");
    usage.completionTokens = reader.required<std::int64_t>("completion_tokens");
    // The total is taken as given and is not checked against the sum of the other two.
    usage.totalTokens = reader.required<std::int64_t>("total_tokens");
    return usage;
}

void TokenUsage::encode(json::ObjectWriter& writer) const {
    writer.required("prompt_tokens", promptTokens);
    writer.required("completion_tokens", completionTokens);
    writer.required("total_tokens", totalTokens);
}

}  // namespace parley
