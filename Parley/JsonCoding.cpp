/*
 * Implements the out-of-line parts of the JSON coding. Failures are thrown as DecodeFailure or
 * EncodeFailure, which the decode and encode templates catch. Each failure carries a dotted path
 * that childPath builds from the root's empty path. The scalar codings check the JSON kind first
 * and fail as a type mismatch otherwise; integers and Base64 bytes add range and validity checks
 * that fail as data corrupted.
 */
#include "Parley/JsonCoding.h"

#include <cmath>
#include <limits>

#include "Platform/Foundation/Base64.h"

namespace parley::json {
namespace {

[[noreturn]] void mismatch(const std::string& path, const char* expected) {
    failDecoding(DecodingError::Kind::typeMismatch, path,
                 std::string("Expected to decode ") + expected + ".");
}

}  // namespace

void failDecoding(DecodingError::Kind kind, const std::string& path, std::string description) {
    throw DecodeFailure{DecodingError{kind, path, std::move(description)}};
}

std::string childPath(const std::string& path, std::string_view key) {
    // The root path is empty, so a first key stands alone: childPath("", "choices") is "choices",
    // and index 0 under it gives "choices.0".
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string childPath(const std::string& path, std::size_t index) {
    return childPath(path, std::to_string(index));
}

// object_ is a reference, so the parsed value must outlive the reader.
ObjectReader::ObjectReader(const Value& value, std::string path) : object_(value), path_(std::move(path)) {
    if (!object_.is_object()) {
        mismatch(path_, "a keyed object");
    }
}

const Value* ObjectReader::find(std::string_view key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
}

std::string Coding<std::string>::read(const Value& value, const std::string& path) {
    if (!value.is_string()) {
        mismatch(path, "a string");
    }
    return value.get_ref<const std::string&>();
}

Output Coding<std::string>::write(const std::string& value, const std::string&) {
    return value;
}

double Coding<double>::read(const Value& value, const std::string& path) {
    if (!value.is_number()) {
        mismatch(path, "a number");
    }
    return value.get<double>();
}

Output Coding<double>::write(double value, const std::string& path) {
    // NaN and the infinities throw EncodeFailure with the field's path, which encode<T> turns into
    // an EncodingError.
    if (!std::isfinite(value)) {
        throw EncodeFailure{
            EncodingError{path, "Unable to encode " + std::to_string(value) + " directly in JSON."}};
    }
    return value;
}

std::int64_t Coding<std::int64_t>::read(const Value& value, const std::string& path) {
    // nlohmann's parser stores non-negative whole numbers as unsigned, so from parsed text only
    // negative ones return here: -5 does, while 5 goes to the unsigned branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 (2^63) fails as data corrupted.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            failDecoding(DecodingError::Kind::dataCorrupted, path, "The number does not fit in Int.");
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double past the range; whole doubles below it are exact.
        if (std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            // 3.0 returns 3; 1.5 fails the trunc test and 1e30 fails the range test, both landing
            // in the failure below.
            return static_cast<std::int64_t>(number);
        }
        failDecoding(DecodingError::Kind::dataCorrupted, path,
                     "The number is not a whole number that fits in Int.");
    }
    // Any value that is not a number (string, Boolean, array, object) ends here as a type
    // mismatch.
    mismatch(path, "a whole number");
}

Output Coding<std::int64_t>::write(std::int64_t value, const std::string&) {
    return value;
}

bool Coding<bool>::read(const Value& value, const std::string& path) {
    if (!value.is_boolean()) {
        mismatch(path, "a Boolean");
    }
    return value.get<bool>();
}

Output Coding<bool>::write(bool value, const std::string&) {
    return value;
}

std::vector<std::uint8_t> Coding<std::vector<std::uint8_t>>::read(const Value& value,
                                                                  const std::string& path) {
    // The value must first be a JSON string, else a type mismatch; text that Base64::decode
    // rejects then fails as data corrupted.
    auto bytes = platform::Base64::decode(Coding<std::string>::read(value, path));
    if (!bytes) {
        failDecoding(DecodingError::Kind::dataCorrupted, path, "Encountered Data is not valid Base64.");
    }
    return std::move(*bytes);
}

Output Coding<std::vector<std::uint8_t>>::write(const std::vector<std::uint8_t>& value, const std::string&) {
    return platform::Base64::encode(value);
}

Value parse(std::span<const std::uint8_t> text) {
    // With allow_exceptions false, bad text yields a discarded value instead of throwing, so it is
    // reported as a DecodingError with an empty path.
    Value value = Value::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        failDecoding(DecodingError::Kind::dataCorrupted, "", "The given data was not valid JSON.");
    }
    return value;
}

}  // namespace parley::json
