#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Parley/JsonCoding.h"
#include "Parley/Model.h"
#include "Parley/TokenUsage.h"

namespace parley {

// One message of a conversation.
struct Chat {
    // The author of a message, written as its raw text ("system", "assistant", "user").
    enum class Role { system, assistant, user };

    Role role;
    std::string content;

    bool operator==(const Chat&) const = default;
    static Chat decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The raw text of a role.
std::string_view rawValue(Chat::Role role);
// The role whose raw text is exactly `text` (with case), or nothing.
std::optional<Chat::Role> roleFromRawValue(std::string_view text);

namespace json {
template <>
struct Coding<Chat::Role> {
    // Any text other than the three raw texts fails the whole value.
    static Chat::Role read(const Value& value, const std::string& path);
    static Output write(Chat::Role role, const std::string& path);
};
}  // namespace json

// The body of a chat request. Keys are written in the order model, messages,
// temperature, top_p, n, stream, stop, max_tokens, presence_penalty,
// frequency_penalty, logit_bias, user; absent optionals are left out.
struct ChatQuery {
    Model model;
    std::vector<Chat> messages;
    std::optional<double> temperature = std::nullopt;
    std::optional<double> topP = std::nullopt;
    std::optional<std::int64_t> n = std::nullopt;
    std::optional<std::vector<std::string>> stop = std::nullopt;
    std::optional<std::int64_t> maxTokens = std::nullopt;
    std::optional<double> presencePenalty = std::nullopt;
    std::optional<double> frequencyPenalty = std::nullopt;
    std::optional<std::map<std::string, std::int64_t>> logitBias = std::nullopt;
    std::optional<std::string> user = std::nullopt;
    // Set by the client only: true for its streaming operation.
    bool stream = false;

    static ChatQuery decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// The answer of a chat request that is not streamed; made only by decoding.
struct ChatResult {
    struct Choice {
        std::int64_t index = 0;
        Chat message;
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

    bool operator==(const ChatResult&) const = default;
    static ChatResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

// One event of a streamed chat answer.
struct ChatStreamResult {
    struct Choice {
        // The part of the message that this event adds.
        struct Delta {
            std::optional<std::string> content = std::nullopt;
            std::optional<Chat::Role> role = std::nullopt;

            bool operator==(const Delta&) const = default;
            static Delta decode(const json::ObjectReader& reader);
            void encode(json::ObjectWriter& writer) const;
        };

        std::int64_t index = 0;
        Delta delta;
        std::optional<std::string> finishReason = std::nullopt;  // "finish_reason"

        bool operator==(const Choice&) const = default;
        static Choice decode(const json::ObjectReader& reader);
        void encode(json::ObjectWriter& writer) const;
    };

    std::string id;
    std::string object;
    double created = 0;
    Model model;
    std::vector<Choice> choices;

    bool operator==(const ChatStreamResult&) const = default;
    static ChatStreamResult decode(const json::ObjectReader& reader);
    void encode(json::ObjectWriter& writer) const;
};

}  // namespace parley
