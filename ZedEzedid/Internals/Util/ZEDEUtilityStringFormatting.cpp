/*
 * Extracts credentials from semicolon-separated strings: the app secret, the transmission target
 * token, and the target key and "o:" key derived from that token. It also offers a lowercase
 * SHA-256 hex digest, JSON pretty printing, and case-insensitive regex replacement through ICU.
 * The credential parsers share the segment splitter and substring removal helpers. The first
 * segment that qualifies and is non-empty wins.
 */
#include <openssl/sha.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstring>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr std::string_view kPlatformSegment = "linux=";
constexpr std::string_view kAppSecretSegment = "appsecret=";
constexpr std::string_view kTargetSegment = "target=";

// Keeps empty pieces: "a;;b" gives "a", "", "b", and a string without ';' gives itself.
std::vector<std::string> segments(const std::string& string) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = string.find(';', start);
        // At the last piece, end is npos, and substr clamps the length to the rest of the string.
        parts.push_back(string.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string removingAll(std::string text, std::string_view part) {
    // Searching resumes at the erase point. For example, removing "x=" from "x=1x=" gives "1".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

// "ios=...", "android=...": a secret for another platform. Secrets themselves
// never hold "=" after a run of letters at their start.
bool isOtherPlatformSegment(const std::string& segment) {
    // A missing '=' or one at index 0 does not count. "ios=A" counts, but "a1=B" does not.
    const auto equals = segment.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    for (std::size_t i = 0; i < equals; ++i) {
        if (!std::isalpha(static_cast<unsigned char>(segment[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> ZEDEUtility::appSecretFrom(const std::optional<std::string>& string) {
    if (!string || string->empty()) {
        return std::nullopt;
    }
    // If "linux=" appears anywhere, only segments holding it are read. "ios=A;linux=B;target=T"
    // gives "B". Otherwise "appsecret=S;target=T" gives "S", and "ios=A;S" gives "S".
    const bool hasPlatformSegment = contains(*string, kPlatformSegment);
    for (const auto& segment : segments(*string)) {
        // A segment holding "target=" is never a secret.
        if (segment.empty() || contains(segment, kTargetSegment)) {
            continue;
        }
        std::string candidate;
        if (hasPlatformSegment) {
            if (!contains(segment, kPlatformSegment)) {
                continue;
            }
            candidate = removingAll(segment, kPlatformSegment);
        } else if (contains(segment, kAppSecretSegment)) {
            candidate = removingAll(segment, kAppSecretSegment);
        } else if (isOtherPlatformSegment(segment)) {
            continue;
        } else {
            candidate = segment;
        }
        // An empty candidate, as from "linux=", moves on to the next segment.
        if (!candidate.empty()) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ZEDEUtility::transmissionTargetTokenFrom(
    const std::optional<std::string>& string) {
    if (!string) {
        return std::nullopt;
    }
    // "a;target=T" gives "T"; the first non-empty token wins.
    for (const auto& segment : segments(*string)) {
        if (segment.empty() || !contains(segment, kTargetSegment)) {
            continue;
        }
        auto token = removingAll(segment, kTargetSegment);
        if (!token.empty()) {
            return token;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ZEDEUtility::targetKeyFromTargetToken(const std::optional<std::string>& token) {
    if (!token) {
        return std::nullopt;
    }
    // Takes the part before the first '-', or the whole token if there is none. "abc-def" gives
    // "abc". "-x" gives empty, which yields nothing.
    auto key = token->substr(0, token->find('-'));
    if (key.empty()) {
        return std::nullopt;
    }
    return key;
}

std::optional<std::string> ZEDEUtility::iKeyFromTargetToken(const std::optional<std::string>& token) {
    const auto key = targetKeyFromTargetToken(token);
    if (!key) {
        return std::nullopt;
    }
    return "o:" + *key;
}

std::string ZEDEUtility::sha256(const std::string& string) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // strlen stops at the first zero byte, so only the bytes before it are hashed.
    SHA256(reinterpret_cast<const unsigned char*>(string.c_str()), std::strlen(string.c_str()), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_LENGTH);
    // Each byte becomes two lowercase hex digits, 64 characters in all.
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> ZEDEUtility::prettyPrintJson(const std::optional<Data>& data) {
    if (!data) {
        return std::nullopt;
    }
    const auto parsed = ZEDEJson::parse(data->begin(), data->end(), nullptr, false);
    // Text that is not valid JSON is returned unchanged.
    if (parsed.is_discarded()) {
        return std::string(data->begin(), data->end());
    }
    return ZEDEJsonText(parsed, true);
}

std::optional<std::string> ZEDEUtility::obfuscateString(const std::optional<std::string>& string,
                                                        const std::string& pattern,
                                                        const std::string& replacement) {
    if (!string) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // Compiled on every call and matched case-insensitively.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Couldn't create regular expression with pattern\"" + pattern +
                   "\": " + u_errorName(status);
        });
        return std::nullopt;
    }
    const auto subject = icu::UnicodeString::fromUTF8(*string);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    // ICU expands "$n" group references in the replacement.
    const auto replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
    if (U_FAILURE(status)) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Couldn't replace with template\"" + replacement + "\": " + u_errorName(status);
        });
        return std::nullopt;
    }
    std::string result;
    replaced.toUTF8String(result);
    return result;
}

}  // namespace zedezedid
