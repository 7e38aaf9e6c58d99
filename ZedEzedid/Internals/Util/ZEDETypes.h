#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zedezedid {

// A point in time (UTC, nanosecond resolution).
using Date = std::chrono::system_clock::time_point;
// Raw bytes: archives, keys, request bodies.
using Data = std::vector<std::uint8_t>;
// A JSON object as the models write it. Members keep the order in which they
// were added; null stands for "no object" (an extension with nothing to say).
using ZEDEJson = nlohmann::ordered_json;
// A property tree (event data, metadata): JSON values, compared as
// dictionaries (member order does not matter).
using ZEDEPropertyTree = nlohmann::json;
using ZEDEStringDictionary = std::map<std::string, std::string>;

// The JSON text of `json`, compact or indented. Bytes that are not UTF-8 are
// written as U+FFFD instead of failing; "/" is never escaped.
std::string ZEDEJsonText(const ZEDEJson& json, bool prettyPrint = false);

// The bytes of `text`, copied in one block (a copy from chars goes a byte at a time).
inline Data ZEDEDataOf(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return Data(bytes, bytes + text.size());
}

}  // namespace zedezedid
