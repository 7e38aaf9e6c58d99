#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/RegularFile.h"

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;
using PlistData = std::vector<std::uint8_t>;
// A point in time; written as an ISO 8601 UTC date ("2026-12-12T17:50:00Z").
using PlistDate = std::chrono::system_clock::time_point;

// One property-list value: string (UTF-8), integer, real, boolean, date, data,
// array or dictionary. A default-constructed value is "nothing" (not writable).
class PlistValue {
public:
    using Storage = std::variant<std::monostate, std::string, std::int64_t, double, bool, PlistDate,
                                 PlistData, PlistArray, PlistDict>;
    PlistValue() = default;
    PlistValue(std::string v) : storage_(std::move(v)) {}
    PlistValue(const char* v) : storage_(std::string(v)) {}
    PlistValue(std::int64_t v) : storage_(v) {}
    PlistValue(int v) : storage_(std::int64_t{v}) {}
    PlistValue(double v) : storage_(v) {}
    PlistValue(bool v) : storage_(v) {}
    PlistValue(PlistDate v) : storage_(v) {}
    PlistValue(PlistData v) : storage_(std::move(v)) {}
    PlistValue(PlistArray v) : storage_(std::move(v)) {}
    PlistValue(PlistDict v) : storage_(std::move(v)) {}

    bool isNothing() const { return std::holds_alternative<std::monostate>(storage_); }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    const Storage& storage() const { return storage_; }
    bool operator==(const PlistValue&) const = default;

private:
    Storage storage_;
};

namespace PropertyList {

// The deepest that arrays and dictionaries may nest, one inside another: a
// document that goes deeper is refused as damaged by every read, whatever
// its options. No writer's document comes near it, and a reader that followed
// nesting as deep as a document's size allows would run out of stack.
inline constexpr int kDeepestNesting = 128;

// Parses an XML property list. Returns nothing, with a one-line reason in
// `error` when given, for text that is not a well-formed property list.
// The root is either a <plist> element holding one value or a bare value.
// Nothing outside the text is ever loaded: the DOCTYPE is not fetched and
// entity references other than the five predefined ones are refused.
// Integers must fit in 64 signed bits; dates are "YYYY-MM-DDTHH:MM:SSZ".
// Within a <dict> a repeated key keeps its last value.
std::optional<PlistValue> parseXml(std::string_view xml, std::string* error = nullptr);

// Takes the bytes of a document's <data> values as the parser meets them, so
// that data of any size is never held whole (ReadOptions::dataReceivers).
// Called on the reading thread, during the read.
class DataReceivers {
public:
    // The decoded bytes of one <data> value, given a slice at a time.
    class Value {
    public:
        virtual ~Value() = default;
        // Takes the next bytes; false when they cannot be kept, which fails
        // the read.
        virtual bool take(std::span<const std::uint8_t> bytes) = 0;
    };

    virtual ~DataReceivers() = default;
    // A <data> value begins; never null.
    virtual std::unique_ptr<Value> begin() = 0;
    // The value, whole and valid, stands at `path` in the document read (the
    // keys of the dictionaries and the places in arrays, as decimal numbers,
    // that lead to it), where the document read holds empty data in its
    // place. When a repeated key replaced a value, both are claimed, in
    // document order. Values never claimed are dropped with the read.
    virtual void claim(const std::vector<std::string>& path, std::unique_ptr<Value> value) = 0;
};

struct ReadOptions {
    // Reads an <integer> beyond 64 signed bits (other writers put unsigned
    // values up to 2^64-1 there) as the nearest real instead of refusing the
    // whole document for it.
    bool wideIntegersAsReals = false;
    // The largest file readFile reads.
    std::uint64_t largestFile = kLargestOutsideFile;
    // Whether readFile follows a symbolic link at the path (RegularFile.h).
    FinalLink finalLink = FinalLink::Follow;
    // Takes a text of any length within the document, such as the Base64 of
    // a <data> of many megabytes, where the XML parser otherwise refuses one
    // of more than ten million characters as damaged. The size of the
    // document is the bound then.
    bool longTexts = false;
    // When given (to readFile), the <data> values that hold any text go to
    // these receivers as they are read, and the file is read a slice at a
    // time instead of whole. Damaged documents fail with the same reasons.
    DataReceivers* dataReceivers = nullptr;
};
std::optional<PlistValue> parseXml(std::string_view xml, ReadOptions options, std::string* error = nullptr);

// Writes `value` as a complete XML property list document (with the XML
// declaration and the standard DOCTYPE) that any property-list reader accepts,
// in the usual layout: one element per line, tab indentation, dictionary keys
// sorted, Base64 data wrapped, reals in their shortest exact form. Strings keep
// every character XML can carry; the others (NUL and most control characters,
// bytes that are not UTF-8) are written as U+FFFD. "Nothing" values inside
// arrays and dictionaries are left out.
std::string toXml(const PlistValue& value);

// The bytes of a <data> value too large to hold whole, read a slice at a
// time: each call fills the front of `buffer` and answers how many bytes it
// put there (0 once all were given), or nothing when they cannot be read.
using DataSlices = std::function<std::optional<std::size_t>(std::span<std::uint8_t> buffer)>;
// Values of a document that are written from their slices instead, keyed by
// their address in the document.
using StreamedData = std::map<const PlistValue*, DataSlices>;

// Writes `value` as toXml lays it out to the open file `fd`, a slice at a
// time, except that each value whose address is a key of `streamed` is
// written as the <data> of those slices: neither the document's text nor such
// data is ever held whole. Answers false when a write fails (errno set) or
// a slice cannot be read (errno as the source left it).
bool writeXml(int fd, const PlistValue& value, const StreamedData& streamed);

// Reads and parses the file at `path`. Only a regular file of at most
// `options.largestFile` bytes is read (see RegularFile.h); anything else is
// refused with the reason.
std::optional<PlistValue> readFile(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<PlistValue> readFile(const std::filesystem::path& path, ReadOptions options,
                                   std::string* error = nullptr);

// Writes to a temporary file beside `path` and renames it over `path`, so a
// reader never sees a half-written file. The file gets `permissions`.
bool writeFileAtomically(const std::filesystem::path& path, const PlistValue& value,
                         std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
// The same, with the reason of a failure in `error` when given.
bool writeFileAtomically(const std::filesystem::path& path, const PlistValue& value,
                         std::filesystem::perms permissions, std::string* error);

}  // namespace PropertyList
}  // namespace platform
