/*
 * Gives chat roles their raw text and maps that text back to a role, and plugs this mapping into
 * the JSON coder for roles. Also converts chat messages, queries, answers and streamed events to
 * and from JSON. Role text is matched by comparing it with rawValue for each role, so both
 * directions share one table. Answers and stream events read and write id, object, created, model
 * and choices through the shared detail helpers; only answers add usage.
 */
#include "Parley/Chat.h"

#include "Parley/ChoiceResultCoding.h"

namespace parley {

// Any value not matched as system or assistant, including user and a value outside the
// enumerators, falls out of the switch and yields "user".
std::string_view rawValue(Chat::Role role) {
    switch (role) {
        case Chat::Role::system:
            return "system";
        case Chat::Role::assistant:
            return "assistant";
        case Chat::Role::user:
            break;
    }
    return "user";
}

std::optional<Chat::Role> roleFromRawValue(std::string_view text) {
    // Tries each role's raw text in turn; the match is exact, so "User" or " user" gives no role.
    for (const auto role : {Chat::Role::system, Chat::Role::assistant, Chat::Role::user}) {
        if (rawValue(role) == text) {
            return role;
        }
    }
    return std::nullopt;
}

namespace json {

Chat::Role Coding<Chat::Role>::read(const Value& value, const std::string& path) {
    // The value is first read as a string, so a non-text value fails there; only then is the text
    // mapped to a role.
    const auto role = roleFromRawValue(Coding<std::string>::read(value, path));
    if (!role) {
        // Unknown text, such as "admin", is reported as corrupted data at this path, with the
        // offending text in the message.
        failDecoding(DecodingError::Kind::dataCorrupted, path,
                     "Cannot initialize Role from invalid String value " + value.get<std::string>());
    }
    return *role;
}

// The path is unused; the role is written as its raw text.
Output Coding<Chat::Role>::write(Chat::Role role, const std::string&) {
    return std::string(rawValue(role));
}

}  // namespace json

Chat Chat::decode(const json::ObjectReader& reader) {
    Chat chat;
    chat.role = reader.required<Role>("role");
    chat.content = reader.required<std::string>("content");
    return chat;
}

void Chat::encode(json::ObjectWriter& writer) const {
    writer.required("role", role);
    writer.required("content", content);
}

ChatQuery ChatQuery::decode(const json::ObjectReader& reader) {
    ChatQuery query;
    query.model = reader.required<std::string>("model");
    query.messages = reader.required<std::vector<Chat>>("messages");
    query.temperature = reader.optional<double>("temperature");
    query.topP = reader.optional<double>("top_p");
    query.n = reader.optional<std::int64_t>("n");
    // Decoding demands stream even though the client sets it, so a body without it does not
    // decode.
    query.stream = reader.required<bool>("stream");
    query.stop = reader.optional<std::vector<std::string>>("stop");
    query.maxTokens = reader.optional<std::int64_t>("max_tokens");
    query.presencePenalty = reader.optional<double>("presence_penalty");
    query.frequencyPenalty = reader.optional<double>("frequency_penalty");
    query.logitBias = reader.optional<std::map<std::string, std::int64_t>>("logit_bias");
    query.user = reader.optional<std::string>("user");
    return query;
}

void ChatQuery::encode(json::ObjectWriter& writer) const {
    writer.required("model", model);
    writer.required("messages", messages);
    writer.optional("temperature", temperature);
    writer.optional("top_p", topP);
    writer.optional("n", n);
    // Stream is always written, false included, between n and stop.
    writer.required("stream", stream);
    writer.optional("stop", stop);
    writer.optional("max_tokens", maxTokens);
    writer.optional("presence_penalty", presencePenalty);
    writer.optional("frequency_penalty", frequencyPenalty);
    writer.optional("logit_bias", logitBias);
    writer.optional("user", user);
}

ChatResult::Choice ChatResult::Choice::decode(const json::ObjectReader& reader) {
    Choice choice;
    choice.index = reader.required<std::int64_t>("index");
    choice.message = reader.required<Chat>("message");
    choice.finishReason = reader.optional<std::string>("finish_reason");
    return choice;
}

void ChatResult::Choice::encode(json::ObjectWriter& writer) const {
    writer.required("index", index);
    writer.required("message", message);
    writer.optional("finish_reason", finishReason);
}

ChatResult ChatResult::decode(const json::ObjectReader& reader) {
    ChatResult result;
    // The shared members come first, then the optional usage key.
    detail::readChoiceResult(result, reader);
    result.usage = reader.optional<Usage>("usage");
    return result;
}

void ChatResult::encode(json::ObjectWriter& writer) const {
    detail::writeChoiceResult(*this, writer);
    writer.optional("usage", usage);
}

ChatStreamResult::Choice::Delta ChatStreamResult::Choice::Delta::decode(const json::ObjectReader& reader) {
    Delta delta;
    delta.content = reader.optional<std::string>("content");
    // The role goes through the role coding above, so unknown role text fails the whole event.
    delta.role = reader.optional<Chat::Role>("role");
    return delta;
}

void ChatStreamResult::Choice::Delta::encode(json::ObjectWriter& writer) const {
    writer.optional("content", content);
    writer.optional("role", role);
}

ChatStreamResult::Choice ChatStreamResult::Choice::decode(const json::ObjectReader& reader) {
    Choice choice;
    choice.index = reader.required<std::int64_t>("index");
    choice.delta = reader.required<Delta>("delta");
    choice.finishReason = reader.optional<std::string>("finish_reason");
    return choice;
}

void ChatStreamResult::Choice::encode(json::ObjectWriter& writer) const {
    writer.required("index", index);
    writer.required("delta", delta);
    writer.optional("finish_reason", finishReason);
}

ChatStreamResult ChatStreamResult::decode(const json::ObjectReader& reader) {
    ChatStreamResult result;
    // A stream event carries no usage, so only the shared members are read.
    detail::readChoiceResult(result, reader);
    return result;
}

void ChatStreamResult::encode(json::ObjectWriter& writer) const {
    detail::writeChoiceResult(*this, writer);
}

}  // namespace parley
