/*
 * Turns a script request and its outcome into bytes and back, for the runner's standard input and
 * output. The encoders append fields with put() in a fixed order; the decoders read them in that
 * same order with a Reader and answer nothing unless every field is read and no byte is left over.
 * encodedOutcomeBytes gives an outcome's encoded size, so a caller can bound what it will accept.
 */
#include "Application/Pipelines/ScriptRequest.h"

#include <cstring>

namespace scrivloom {

namespace {

// Numbers go as the 8 bytes of a std::uint64_t, texts as their length in
// units followed by the units: both ends run on the same machine.
void put(std::string& bytes, std::uint64_t number) {
    char raw[sizeof number];
    std::memcpy(raw, &number, sizeof number);
    bytes.append(raw, sizeof raw);
}

void put(std::string& bytes, const QString& text) {
    // The length counts UTF-16 units, not bytes: "ab" goes as the number 2 followed by 4 bytes.
    put(bytes, std::uint64_t(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.utf16()), std::size_t(text.size()) * sizeof(char16_t));
}

// Reads what put() wrote, front to back; once a read runs past the end,
// every later one fails too.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool take(std::uint64_t& number) {
        if (bytes_.size() < sizeof number) {
            // Emptying the view makes every later take fail as well, so a chain of takes stops at
            // the first short read.
            bytes_ = {};
            return false;
        }
        std::memcpy(&number, bytes_.data(), sizeof number);
        bytes_.remove_prefix(sizeof number);
        return true;
    }

    bool take(QString& text) {
        std::uint64_t units = 0;
        // Comparing against the remaining bytes divided by two, rather than multiplying `units`,
        // keeps a huge length from overflowing; a stray odd byte is never counted.
        if (!take(units) || units > bytes_.size() / sizeof(char16_t)) {
            bytes_ = {};
            return false;
        }
        text.resize(qsizetype(units));
        std::memcpy(text.data(), bytes_.data(), units * sizeof(char16_t));
        bytes_.remove_prefix(units * sizeof(char16_t));
        return true;
    }

    bool atEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

}  // namespace

std::string encodedRequest(const ScriptRequest& request) {
    std::string bytes;
    const auto units = std::size_t(request.scriptName.size() + request.source.size() + request.text.size());
    // Five 8-byte fields: the two numbers and the three text lengths.
    bytes.reserve(5 * sizeof(std::uint64_t) + units * sizeof(char16_t));
    put(bytes, std::uint64_t(request.timeLimit.count()));
    put(bytes, request.memoryLimit);
    put(bytes, request.scriptName);
    put(bytes, request.source);
    put(bytes, request.text);
    return bytes;
}

std::optional<ScriptRequest> decodedRequest(std::string_view bytes) {
    Reader reader(bytes);
    ScriptRequest request;
    std::uint64_t milliseconds = 0;
    if (!reader.take(milliseconds) || !reader.take(request.memoryLimit) || !reader.take(request.scriptName) ||
        !reader.take(request.source) || !reader.take(request.text) || !reader.atEnd()) {
        return std::nullopt;
    }
    request.timeLimit = std::chrono::milliseconds(std::int64_t(milliseconds));
    return request;
}

std::string encodedOutcome(const ScriptOutcome& outcome) {
    std::string bytes;
    bytes.reserve(std::size_t(encodedOutcomeBytes(std::uint64_t(outcome.text.size()))));
    put(bytes, std::uint64_t(outcome.success ? 1 : 0));
    put(bytes, outcome.text);
    return bytes;
}

std::optional<ScriptOutcome> decodedOutcome(std::string_view bytes) {
    Reader reader(bytes);
    std::uint64_t success = 0;
    ScriptOutcome outcome;
    // Any success value other than 0 or 1 means the bytes are not an outcome.
    if (!reader.take(success) || success > 1 || !reader.take(outcome.text) || !reader.atEnd()) {
        return std::nullopt;
    }
    outcome.success = success == 1;
    return outcome;
}

std::uint64_t encodedOutcomeBytes(std::uint64_t units) {
    // A text of 3 units takes 16 + 6 = 22 bytes.
    return 2 * sizeof(std::uint64_t) + units * sizeof(char16_t);
}

}  // namespace scrivloom
