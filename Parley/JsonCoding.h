#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Parley/Error.h"
#include "Parley/Result.h"

// The JSON coding shared by every query and result type:
// - a required field is always written, and reading fails when its key is
//   missing, null or of the wrong JSON kind;
// - an optional field is written only when it holds a value (never as null) and
//   reads as absent when its key is missing or null; a wrong kind still fails;
// - keys a type does not know are ignored; keys match exactly, with case;
// - a number that is not finite cannot be written: encoding fails.
// A type takes part by declaring `static T decode(const json::ObjectReader&)` and
// `void encode(json::ObjectWriter&) const`, which name its keys in the order in
// which they are written.
namespace parley::json {

using Value = nlohmann::json;
// Written objects keep their keys in the order the type writes them.
using Output = nlohmann::ordered_json;

// Thrown inside this library only, caught by decode() and encode() below.
struct DecodeFailure {
    DecodingError error;
};
struct EncodeFailure {
    EncodingError error;
};

[[noreturn]] void failDecoding(DecodingError::Kind kind, const std::string& path, std::string description);
std::string childPath(const std::string& path, std::string_view key);
std::string childPath(const std::string& path, std::size_t index);

template <class T>
struct Coding;

class ObjectReader {
public:
    // Fails with a type mismatch when `value` is not an object.
    ObjectReader(const Value& value, std::string path);

    template <class T>
    T required(std::string_view key) const {
        const Value* member = find(key);
        if (member == nullptr) {
            failDecoding(DecodingError::Kind::keyNotFound, path_,
                         "No value associated with key \"" + std::string(key) + "\".");
        }
        if (member->is_null()) {
            failDecoding(DecodingError::Kind::valueNotFound, childPath(path_, key),
                         "Expected a value but found null instead.");
        }
        return Coding<T>::read(*member, childPath(path_, key));
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const Value* member = find(key);
        if (member == nullptr || member->is_null()) {
            return std::nullopt;
        }
        return Coding<T>::read(*member, childPath(path_, key));
    }

    const std::string& path() const { return path_; }

private:
    const Value* find(std::string_view key) const;

    const Value& object_;
    std::string path_;
};

class ObjectWriter {
public:
    explicit ObjectWriter(std::string path) : object_(Output::object()), path_(std::move(path)) {}

    template <class T>
    void required(std::string_view key, const T& value) {
        object_[std::string(key)] = Coding<T>::write(value, childPath(path_, key));
    }

    template <class T>
    void optional(std::string_view key, const std::optional<T>& value) {
        if (value) {
            required(key, *value);
        }
    }

    Output take() { return std::move(object_); }

private:
    Output object_;
    std::string path_;
};

template <>
struct Coding<std::string> {
    static std::string read(const Value& value, const std::string& path);
    static Output write(const std::string& value, const std::string& path);
};

template <>
struct Coding<double> {
    // Any JSON number, whole or not.
    static double read(const Value& value, const std::string& path);
    // Fails for a number that is not finite.
    static Output write(double value, const std::string& path);
};

template <>
struct Coding<std::int64_t> {
    // A whole number in range; 1.5 or 1e30 fail.
    static std::int64_t read(const Value& value, const std::string& path);
    static Output write(std::int64_t value, const std::string& path);
};

template <>
struct Coding<bool> {
    static bool read(const Value& value, const std::string& path);
    static Output write(bool value, const std::string& path);
};

// Bytes travel as Base64 text.
template <>
struct Coding<std::vector<std::uint8_t>> {
    static std::vector<std::uint8_t> read(const Value& value, const std::string& path);
    static Output write(const std::vector<std::uint8_t>& value, const std::string& path);
};

template <class T>
struct Coding<std::vector<T>> {
    static std::vector<T> read(const Value& value, const std::string& path) {
        if (!value.is_array()) {
            failDecoding(DecodingError::Kind::typeMismatch, path, "Expected to decode an array.");
        }
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            const Value& item = value[i];
            if (item.is_null()) {
                failDecoding(DecodingError::Kind::valueNotFound, childPath(path, i),
                             "Expected a value but found null instead.");
            }
            items.push_back(Coding<T>::read(item, childPath(path, i)));
        }
        return items;
    }
    static Output write(const std::vector<T>& items, const std::string& path) {
        Output array = Output::array();
        for (std::size_t i = 0; i < items.size(); ++i) {
            array.push_back(Coding<T>::write(items[i], childPath(path, i)));
        }
        return array;
    }
};

template <class T>
struct Coding<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Value& value, const std::string& path) {
        if (!value.is_object()) {
            failDecoding(DecodingError::Kind::typeMismatch, path, "Expected to decode a dictionary.");
        }
        std::map<std::string, T> entries;
        for (const auto& [key, item] : value.items()) {
            if (item.is_null()) {
                failDecoding(DecodingError::Kind::valueNotFound, childPath(path, key),
                             "Expected a value but found null instead.");
            }
            entries.emplace(key, Coding<T>::read(item, childPath(path, key)));
        }
        return entries;
    }
    static Output write(const std::map<std::string, T>& entries, const std::string& path) {
        Output object = Output::object();
        for (const auto& [key, item] : entries) {
            object[key] = Coding<T>::write(item, childPath(path, key));
        }
        return object;
    }
};

// The query and result types themselves.
template <class T>
requires requires(const ObjectReader& reader, const T& value, ObjectWriter& writer) {
    { T::decode(reader) } -> std::same_as<T>;
    value.encode(writer);
}
struct Coding<T> {
    static T read(const Value& value, const std::string& path) {
        return T::decode(ObjectReader(value, path));
    }
    static Output write(const T& value, const std::string& path) {
        ObjectWriter writer(path);
        value.encode(writer);
        return writer.take();
    }
};

// Parses `text` as JSON; fails as data corrupted when it is not JSON.
Value parse(std::span<const std::uint8_t> text);

// Reads a whole JSON text as a T.
template <class T>
Result<T> decode(std::span<const std::uint8_t> text) {
    try {
        return Coding<T>::read(parse(text), "");
    } catch (const DecodeFailure& failure) {
        return Error(failure.error);
    }
}

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <class T>
Result<T> decode(std::string_view text) {
    return decode<T>(bytesOf(text));
}

// Writes `value` as compact JSON text.
template <class T>
Result<std::string> encode(const T& value) {
    try {
        // Text that is not UTF-8 is written with replacement characters, never refused.
        return Coding<T>::write(value, "").dump(-1, ' ', false, Output::error_handler_t::replace);
    } catch (const EncodeFailure& failure) {
        return Error(failure.error);
    }
}

}  // namespace parley::json
