/*
 * Turns model objects into archive JSON text and reads them back. ZEDECoder streams each field
 * straight into the writer, tagging objects with "$class", dates with "$date", non-finite reals
 * with "$real" and dictionaries with "$dict". ZEDEDecoder walks a parsed tree with one decoder per
 * object, builds each object from its class name through the registry, and shares one failure
 * string and a depth count with its children. On both sides only the first failure reason is kept.
 */
#include "ZedEzedid/Internals/Util/ZEDECoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"

namespace zedezedid {
namespace {

constexpr const char kClassKey[] = "$class";
constexpr const char kDateKey[] = "$date";
constexpr const char kDictKey[] = "$dict";
constexpr const char kRealKey[] = "$real";

// Finite values stay plain JSON numbers; NaN becomes {"$real": "nan"} and negative infinity
// {"$real": "-inf"}, the forms realFromArchived reads back.
nlohmann::json archivedReal(double value) {
    if (std::isnan(value)) {
        return {{kRealKey, "nan"}};
    }
    if (std::isinf(value)) {
        return {{kRealKey, value > 0 ? "inf" : "-inf"}};
    }
    return value;
}

// An integer that a signed 64-bit field can hold.
bool fitsInt64(const nlohmann::json& value) {
    // Parsing stores non-negative integers as unsigned, so only those above the signed maximum are
    // refused: 9223372036854775807 passes, 9223372036854775808 does not; reals such as 3.0 never
    // pass.
    return value.is_number_integer() &&
           !(value.is_number_unsigned() &&
             value.get<std::uint64_t>() >
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

std::optional<double> realFromArchived(const nlohmann::json& value) {
    // Any JSON number, integer or real, is accepted as it is; otherwise only an object whose
    // single member is "$real" holding "nan", "inf" or "-inf" counts.
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_object() && value.size() == 1 && value.contains(kRealKey) && value[kRealKey].is_string()) {
        const auto& text = value[kRealKey].get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "inf" || text == "-inf") {
            return text == "inf" ? HUGE_VAL : -HUGE_VAL;
        }
    }
    return std::nullopt;
}

// Whether the class may be archived. Classes are only ever added to the
// registry, so a name once found stays valid; each thread remembers the few
// it has seen, since a log archives several objects of the same classes.
bool isKnownClass(const char* name) {
    // The cache compares pointers, not text: the same name at another address misses, is checked
    // in the registry again and is stored again.
    thread_local std::vector<const char*> known;
    if (std::find(known.begin(), known.end(), name) != known.end()) {
        return true;
    }
    if (!ZEDEArchiveClassRegistry::isRegistered(name)) {
        return false;
    }
    known.push_back(name);
    return true;
}

}  // namespace

// Coder

void ZEDECoder::encodeString(const char* key, const std::optional<std::string>& value) {
    if (value) {
        writer_.key(key);
        writer_.writeString(*value);
    }
}

void ZEDECoder::encodeDate(const char* key, const std::optional<Date>& value) {
    if (value) {
        writer_.key(key);
        writeDate(*value);
    }
}

// Numbers and booleans have no absent form: zero and false are written, and the matching decode
// calls answer the same 0 or false for a missing key.
void ZEDECoder::encodeInt64(const char* key, std::int64_t value) {
    writer_.key(key);
    writer_.writeNumber(value);
}

void ZEDECoder::encodeDouble(const char* key, double value) {
    writer_.key(key);
    writeReal(value);
}

void ZEDECoder::encodeBool(const char* key, bool value) {
    writer_.key(key);
    writer_.writeBool(value);
}

void ZEDECoder::encodeObject(const char* key, const std::shared_ptr<const ZEDECoding>& object) {
    if (object) {
        writer_.key(key);
        writeObject(*object);
    }
}

void ZEDECoder::encodeStringArray(const char* key, const std::optional<std::vector<std::string>>& value) {
    if (value) {
        writer_.putStrings(key, *value);
    }
}

void ZEDECoder::encodeStringDictionary(const char* key, const std::optional<ZEDEStringDictionary>& value) {
    if (value) {
        // The map goes out as {"$dict": {...}}, the one shape decodeStringDictionary accepts.
        writer_.key(key);
        writer_.beginObject();
        writer_.putStringDictionary(kDictKey, *value);
        writer_.endObject();
    }
}

void ZEDECoder::encodePropertyTree(const char* key, const std::optional<ZEDEPropertyTree>& value) {
    if (value) {
        writer_.key(key);
        writePropertyTree(*value);
    }
}

void ZEDECoder::encodeArchivedValue(const char* key, const nlohmann::json& value) {
    // The value goes out unchecked; it must already be in archive form or it will not read back as
    // the intended type.
    writer_.key(key);
    writer_.writeJson(value);
}

void ZEDECoder::writeObject(const ZEDECoding& object) {
    const char* name = object.className();
    // The caller has already written the key, so a null fills its place to keep the text well
    // formed; the decoder reads a null as absent.
    if (!isKnownClass(name)) {
        fail(std::string("the class ") + name + " cannot be archived: it is not registered");
        writer_.writeJson(nullptr);
        return;
    }
    writer_.beginObject();
    writer_.key(kClassKey);
    writer_.writeString(name);
    object.encodeWithCoder(*this);
    writer_.endObject();
}

void ZEDECoder::fail(const std::string& reason) {
    // Only the first reason is kept; writing goes on after a failure, so callers check failed()
    // before using the text.
    if (failure_.empty()) {
        failure_ = reason;
    }
}

bool ZEDECoder::failed() const {
    return !failure_.empty();
}

const std::string& ZEDECoder::failureReason() const {
    return failure_;
}

void ZEDECoder::beginDictionary(const char* key) {
    // Opens the outer object and its "$dict" member; endDictionary closes both, so the two are
    // called in pairs.
    writer_.key(key);
    writer_.beginObject();
    writer_.key(kDictKey);
    writer_.beginObject();
}

void ZEDECoder::endDictionary() {
    writer_.endObject();
    writer_.endObject();
}

void ZEDECoder::writeDate(Date date) {
    writer_.beginObject();
    writer_.key(kDateKey);
    // Nanoseconds from the clock's epoch as a signed 64-bit integer, so 1.5 s after it gives
    // {"$date": 1500000000}; dateFromArchived requires exactly this shape.
    writer_.writeNumber(
        std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count());
    writer_.endObject();
}

void ZEDECoder::writeReal(double value) {
    // NaN and the infinities have no JSON number form, so they go out as the "$real" object.
    if (!std::isfinite(value)) {
        writer_.writeJson(zedezedid::archivedReal(value));
        return;
    }
    // The shortest text that reads back as the same double; a point keeps it
    // a real when it is read again, as a whole number would read as an integer.
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // For example 3.0 prints as "3" and becomes "3.0", and -0.0 becomes "-0.0"; 0.25 and 1e+300
    // already read back as reals and are left alone.
    if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    writer_.writeJsonText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void ZEDECoder::writePropertyTree(const ZEDEPropertyTree& tree) {
    switch (tree.type()) {
        // Objects are wrapped in "$dict" so that a member named "$class", "$date" or "$real" is
        // not taken for a marker; propertyTreeFromArchived accepts objects only in this wrap.
        case nlohmann::json::value_t::object:
            writer_.beginObject();
            writer_.key(kDictKey);
            writer_.beginObject();
            for (auto member = tree.begin(); member != tree.end(); ++member) {
                writer_.key(member.key());
                writePropertyTree(member.value());
            }
            writer_.endObject();
            writer_.endObject();
            return;
        case nlohmann::json::value_t::array:
            writer_.beginArray();
            for (const auto& item : tree) {
                writePropertyTree(item);
            }
            writer_.endArray();
            return;
        case nlohmann::json::value_t::number_float:
            writeReal(tree.get<double>());
            return;
        // The common values go straight to the writer; handing them to
        // writeJson would copy each into a tree of the writer's kind first.
        case nlohmann::json::value_t::string:
            writer_.writeString(tree.get_ref<const std::string&>());
            return;
        case nlohmann::json::value_t::number_integer:
            writer_.writeNumber(tree.get<std::int64_t>());
            return;
        case nlohmann::json::value_t::boolean:
            writer_.writeBool(tree.get<bool>());
            return;
        default:
            writer_.writeJson(tree);
            return;
    }
}

nlohmann::json ZEDECoder::archivedReal(double value) {
    return zedezedid::archivedReal(value);
}

std::optional<double> ZEDEDecoder::realFromArchived(const nlohmann::json& value) {
    return zedezedid::realFromArchived(value);
}

// The same {"$date": nanoseconds} shape that writeDate streams, built as a tree for
// encodeArchivedValue.
nlohmann::json ZEDECoder::archivedDate(Date date) {
    return {
        {kDateKey, std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count()}};
}

// Decoder

ZEDEDecoder::ZEDEDecoder(const nlohmann::json& fields, const char* className, int depth,
                         std::shared_ptr<std::string> failure)
    : fields_(fields), className_(className), depth_(depth), failure_(std::move(failure)) {}

// Depth 0 and a fresh failure string that every nested decoder shares; "archive" is the name
// messages show for top-level fields. Fields are held by reference, so the parsed tree must
// outlive the decoder.
ZEDEDecoder ZEDEDecoder::root(const nlohmann::json& fields) {
    return ZEDEDecoder(fields, "archive", 0, std::make_shared<std::string>());
}

const nlohmann::json* ZEDEDecoder::archivedValue(const char* key) const {
    // A non-object holds no fields, so every key reads as absent; a stored null also reads as
    // absent, matching the null writeObject leaves for a refused class.
    if (!fields_.is_object()) {
        return nullptr;
    }
    const auto found = fields_.find(key);
    return found == fields_.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> ZEDEDecoder::decodeString(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        failWrongType(key);
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<Date> ZEDEDecoder::decodeDate(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return std::nullopt;
    }
    auto date = dateFromArchived(*value);
    if (!date) {
        failWrongType(key);
    }
    return date;
}

std::int64_t ZEDEDecoder::decodeInt64(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return 0;
    }
    // Same rule as fitsInt64: a real such as 3.0, or an integer above the signed maximum, is the
    // wrong type.
    if (value->is_number_integer() &&
        !(value->is_number_unsigned() &&
          value->get<std::uint64_t>() >
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return value->get<std::int64_t>();
    }
    failWrongType(key);
    return 0;
}

double ZEDEDecoder::decodeDouble(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return 0;
    }
    // An archived integer 3 reads as 3.0, and the "$real" forms give NaN or the infinities.
    if (const auto number = realFromArchived(*value)) {
        return *number;
    }
    failWrongType(key);
    return 0;
}

bool ZEDEDecoder::decodeBool(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return false;
    }
    if (!value->is_boolean()) {
        failWrongType(key);
        return false;
    }
    return value->get<bool>();
}

std::shared_ptr<ZEDECoding> ZEDEDecoder::decodeObjectOfAnyClass(const char* key) {
    const auto* value = archivedValue(key);
    return value ? objectFromArchived(*value, *this) : nullptr;
}

std::optional<std::vector<std::string>> ZEDEDecoder::decodeStringArray(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    // An empty array gives a present empty vector; one non-string item fails the whole read rather
    // than being skipped.
    if (value->is_array()) {
        for (const auto& item : *value) {
            if (!item.is_string()) {
                failWrongType(key);
                return std::nullopt;
            }
            strings.push_back(item.get<std::string>());
        }
        return strings;
    }
    failWrongType(key);
    return std::nullopt;
}

std::optional<ZEDEStringDictionary> ZEDEDecoder::decodeStringDictionary(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return std::nullopt;
    }
    // Only the exact shape {"$dict": {...}} is accepted; a bare object or one with extra members
    // is the wrong type.
    if (value->is_object() && value->size() == 1 && value->contains(kDictKey) &&
        (*value)[kDictKey].is_object()) {
        ZEDEStringDictionary dictionary;
        for (const auto& [name, item] : (*value)[kDictKey].items()) {
            if (!item.is_string()) {
                failWrongType(key);
                return std::nullopt;
            }
            dictionary.emplace(name, item.get<std::string>());
        }
        return dictionary;
    }
    failWrongType(key);
    return std::nullopt;
}

std::optional<ZEDEPropertyTree> ZEDEDecoder::decodePropertyTree(const char* key) {
    const auto* value = archivedValue(key);
    if (!value) {
        return std::nullopt;
    }
    auto tree = propertyTreeFromArchived(*value);
    if (!tree) {
        failWrongType(key);
    }
    return tree;
}

void ZEDEDecoder::fail(const std::string& reason) {
    // The string is shared by the whole tree of decoders, so the first failure anywhere wins and
    // later ones are dropped.
    if (failure_->empty()) {
        *failure_ = reason;
    }
}

void ZEDEDecoder::failWrongType(const char* key) {
    // For a top-level key "count" this reads: the value of "count" in archive has the wrong type.
    fail(std::string("the value of \"") + key + "\" in " + className_ + " has the wrong type");
}

bool ZEDEDecoder::failed() const {
    return !failure_->empty();
}

const std::string& ZEDEDecoder::failureReason() const {
    return *failure_;
}

std::shared_ptr<ZEDECoding> ZEDEDecoder::objectFromArchived(const nlohmann::json& value,
                                                            ZEDEDecoder& parent) {
    if (parent.failed()) {
        return nullptr;
    }
    if (!value.is_object() || !value.contains(kClassKey) || !value[kClassKey].is_string()) {
        parent.fail(std::string("an object in ") + parent.className_ + " has no class name");
        return nullptr;
    }
    // The root is depth 0 and each object adds one, so a decoder at depth 63 may still build a
    // child at 64, but one at 64 fails.
    if (parent.depth_ >= kMaxDepth) {
        parent.fail("objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    const auto& name = value[kClassKey].get_ref<const std::string&>();
    auto object = ZEDEArchiveClassRegistry::make(name);
    if (!object) {
        parent.fail("the archive names the unknown class " + name);
        return nullptr;
    }
    // The child reads the whole object, "$class" member included, under the class's own name, one
    // level deeper, with the same failure string.
    ZEDEDecoder decoder(value, object->className(), parent.depth_ + 1, parent.failure_);
    object->initWithCoder(decoder);
    // The entry check passed, so any failure now came from this object or something inside it; the
    // object is dropped rather than returned half-read.
    return parent.failed() ? nullptr : object;
}

std::optional<Date> ZEDEDecoder::dateFromArchived(const nlohmann::json& value) {
    // Exactly one member, "$date", holding an integer that fits in 64 signed bits; a real such as
    // 1.5e9 is refused.
    if (!value.is_object() || value.size() != 1 || !value.contains(kDateKey)) {
        return std::nullopt;
    }
    const auto& ns = value[kDateKey];
    if (!fitsInt64(ns)) {
        return std::nullopt;
    }
    // The cast to Date's own duration truncates toward zero when that duration is coarser than
    // nanoseconds.
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(ns.get<std::int64_t>())));
}

std::optional<ZEDEPropertyTree> ZEDEDecoder::propertyTreeFromArchived(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            // A "$real" object is a number, not a dictionary, so it is tried first; any other
            // object must be the "$dict" wrap.
            if (const auto number = realFromArchived(value)) {
                return ZEDEPropertyTree(*number);
            }
            if (value.size() != 1 || !value.contains(kDictKey) || !value[kDictKey].is_object()) {
                return std::nullopt;
            }
            ZEDEPropertyTree members = ZEDEPropertyTree::object();
            for (const auto& [key, item] : value[kDictKey].items()) {
                auto member = propertyTreeFromArchived(item);
                // One bad member anywhere makes the whole tree absent, which decodePropertyTree
                // reports as a wrong type.
                if (!member) {
                    return std::nullopt;
                }
                members[key] = std::move(*member);
            }
            return members;
        }
        case nlohmann::json::value_t::array: {
            ZEDEPropertyTree items = ZEDEPropertyTree::array();
            for (const auto& item : value) {
                auto member = propertyTreeFromArchived(item);
                if (!member) {
                    return std::nullopt;
                }
                items.push_back(std::move(*member));
            }
            return items;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            return std::nullopt;
        default:
            return value;
    }
}

}  // namespace zedezedid
