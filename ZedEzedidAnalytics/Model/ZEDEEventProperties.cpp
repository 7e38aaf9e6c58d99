/*
 * Keeps an event's typed properties in a copy-on-write map shared with snapshots and copies.
 * Setters check the key (and the value, when it is optional), then store() builds the typed
 * property and hands it to setTypedProperty, which writes through editableEntries() under the
 * lock. snapshot() clears owned_, so the next change copies the map instead of altering the one a
 * reader holds. Merging, comparing and copying all work from snapshots, and initWithCoder rebuilds
 * the map from the single archived dictionary.
 */
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"

#include <cmath>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

// The archive keeps the dictionary as the container's one unkeyed value.
constexpr const char kWholeObjectKey[] = "$value";
constexpr const char kDictKey[] = "$dict";

// Allocated once and never freed, so the shared empty map stays valid during static destruction;
// entries() and snapshot() fall back to it while entries_ is null.
const ZEDEEventProperties::Snapshot& emptySnapshot() {
    static const auto* const empty =
        new ZEDEEventProperties::Snapshot(std::make_shared<const ZEDEEventProperties::Dictionary>());
    return *empty;
}

}  // namespace

// owned_ starts null, so the first change copies the given snapshot instead of altering it.
ZEDEEventProperties::ZEDEEventProperties(Snapshot snapshot) : entries_(std::move(snapshot)) {}

// Calls store() directly, without validation, since every value in the dictionary is present.
ZEDEEventProperties::ZEDEEventProperties(const ZEDEStringDictionary& strings) {
    for (const auto& [key, value] : strings) {
        store<ZEDEStringTypedProperty>(key, std::optional<std::string>(value));
    }
}

// Builds a fresh property rather than changing a stored one, because stored properties may be
// shared with snapshots and copies.
template <typename Kind, typename Value>
ZEDEEventProperties& ZEDEEventProperties::store(const std::string& key, Value value) {
    auto property = std::make_shared<Kind>();
    property->name = key;
    property->value = std::move(value);
    setTypedProperty(std::move(property), key);
    return *this;
}

ZEDEEventProperties& ZEDEEventProperties::setString(const std::optional<std::string>& value,
                                                    const std::optional<std::string>& key) {
    // && stops at a missing key, so the value is not checked and a refused call logs only one
    // Error.
    if (!validateKey(key) || !validateValue(value)) {
        return *this;
    }
    return store<ZEDEStringTypedProperty>(*key, value);
}

ZEDEEventProperties& ZEDEEventProperties::setDouble(double value, const std::optional<std::string>& key) {
    if (!validateKey(key)) {
        return *this;
    }
    // Example: setDouble(NAN, "x") logs the error and leaves any earlier "x" entry in place.
    if (!std::isfinite(value)) {
        ZEDELogError(kZEDEAnalyticsLogTag, [&] {
            return "Double value for property '" + *key + "' must be finite (cannot be INFINITY or NAN).";
        });
        return *this;
    }
    return store<ZEDEDoubleTypedProperty>(*key, value);
}

ZEDEEventProperties& ZEDEEventProperties::setInt64(std::int64_t value,
                                                   const std::optional<std::string>& key) {
    if (!validateKey(key)) {
        return *this;
    }
    return store<ZEDELongTypedProperty>(*key, value);
}

ZEDEEventProperties& ZEDEEventProperties::setBool(bool value, const std::optional<std::string>& key) {
    if (!validateKey(key)) {
        return *this;
    }
    return store<ZEDEBooleanTypedProperty>(*key, value);
}

ZEDEEventProperties& ZEDEEventProperties::setDate(const std::optional<Date>& value,
                                                  const std::optional<std::string>& key) {
    if (!validateKey(key) || !validateValue(value)) {
        return *this;
    }
    return store<ZEDEDateTimeTypedProperty>(*key, value);
}

void ZEDEEventProperties::setTypedProperty(std::shared_ptr<const ZEDETypedProperty> property,
                                           const std::string& key) {
    std::lock_guard lock(mutex_);
    // insert_or_assign replaces an earlier entry of any kind under the same key.
    editableEntries().insert_or_assign(key, std::move(property));
}

void ZEDEEventProperties::removePropertyForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Checking first keeps the removal of an absent key from forcing editableEntries() to copy a
    // shared map.
    if (entries().contains(key)) {
        editableEntries().erase(key);
    }
}

const ZEDEEventProperties::Dictionary& ZEDEEventProperties::entries() const {
    // Readers never see null: with no entries they get the static empty map.
    return entries_ ? *entries_ : *emptySnapshot();
}

ZEDEEventProperties::Dictionary& ZEDEEventProperties::editableEntries() {
    // A null owned_ means entries_ may be held elsewhere, so it is copied (or an empty map made).
    // Example: after snapshot() of 3 entries, a setBool copies the map, so the snapshot keeps 3
    // entries and the container has 4.
    if (!owned_) {
        owned_ = entries_ ? std::make_shared<Dictionary>(*entries_) : std::make_shared<Dictionary>();
        entries_ = owned_;
    }
    return *owned_;
}

ZEDEEventProperties::Snapshot ZEDEEventProperties::snapshot() const {
    std::lock_guard lock(mutex_);
    // Dropping owned_ is what freezes the handed-out map; owned_ is mutable so this const call can
    // do it.
    owned_.reset();
    return entries_ ? entries_ : emptySnapshot();
}

ZEDEEventProperties::Dictionary ZEDEEventProperties::properties() const {
    std::lock_guard lock(mutex_);
    // Returns the map by value, copied while the lock is held.
    return entries();
}

std::size_t ZEDEEventProperties::count() const {
    std::lock_guard lock(mutex_);
    return entries().size();
}

bool ZEDEEventProperties::isEmpty() const {
    return count() == 0;
}

ZEDEJson ZEDEEventProperties::serializeToArray() const {
    ZEDEJson array = ZEDEJson::array();
    std::lock_guard lock(mutex_);
    for (const auto& [key, property] : entries()) {
        array.push_back(property->serializeToDictionary());
    }
    return array;
}

void ZEDEEventProperties::mergeEventProperties(const ZEDEEventProperties& other) {
    // A snapshot first, so two containers merging into each other never hold
    // both locks at once.
    const auto theirs = other.snapshot();
    std::lock_guard lock(mutex_);
    if (entries().empty()) {
        // Nothing of ours to keep: their entries are ours as they are.
        entries_ = theirs;
        // theirs is also held by other, so owned_ is cleared and our next change copies it.
        owned_.reset();
        return;
    }
    if (theirs->empty()) {
        return;
    }
    auto& mine = editableEntries();
    for (const auto& [key, property] : *theirs) {
        // Property pointers are shared rather than cloned, relying on stored properties never
        // being changed.
        mine.insert_or_assign(key, property);
    }
}

std::shared_ptr<ZEDEEventProperties> ZEDEEventProperties::copy() const {
    return std::make_shared<ZEDEEventProperties>(snapshot());
}

bool ZEDEEventProperties::validateKey(const std::optional<std::string>& key) {
    if (!key) {
        ZEDELogError(kZEDEAnalyticsLogTag,
                     [] { return std::string("Key cannot be null. Property will not be added."); });
    }
    return key.has_value();
}

void ZEDEEventProperties::logMissingValue() {
    ZEDELogError(kZEDEAnalyticsLogTag,
                 [] { return std::string("Value cannot be null. Property will not be added."); });
}

bool ZEDEEventProperties::isEqual(const ZEDECoding& other) const {
    const auto* container = dynamic_cast<const ZEDEEventProperties*>(&other);
    if (!container) {
        return false;
    }
    // Compares snapshots so neither lock is held during the walk; equal pointers mean the same
    // map.
    const auto mine = snapshot();
    const auto theirs = container->snapshot();
    if (mine == theirs) {
        return true;
    }
    if (mine->size() != theirs->size()) {
        return false;
    }
    // Both maps are ordered by key and have equal sizes, so walking them in step pairs entries by
    // position.
    for (auto a = mine->begin(), b = theirs->begin(); a != mine->end(); ++a, ++b) {
        if (a->first != b->first || !a->second->isEqual(*b->second)) {
            return false;
        }
    }
    return true;
}

void ZEDEEventProperties::encodeWithCoder(ZEDECoder& coder) const {
    std::lock_guard lock(mutex_);
    coder.encodeObjectDictionary(kWholeObjectKey, entries());
}

void ZEDEEventProperties::initWithCoder(ZEDEDecoder& coder) {
    // No archived value leaves the container as it is and does not fail the decoder.
    const auto* value = coder.archivedValue(kWholeObjectKey);
    if (!value) {
        return;
    }
    // Only an object holding exactly one "$dict" object is accepted; anything else marks the key
    // as the wrong type and keeps the current entries.
    if (!value->is_object() || value->size() != 1 || !value->contains(kDictKey) ||
        !(*value)[kDictKey].is_object()) {
        coder.failWrongType(kWholeObjectKey);
        return;
    }
    // Built aside, so an entry that fails part way through leaves the container unchanged.
    Dictionary entries;
    for (const auto& [key, archived] : (*value)[kDictKey].items()) {
        auto property =
            std::dynamic_pointer_cast<ZEDETypedProperty>(ZEDEDecoder::objectFromArchived(archived, coder));
        if (!property) {
            coder.failWrongType(kWholeObjectKey);
            return;
        }
        entries.emplace(key, std::move(property));
    }
    std::lock_guard lock(mutex_);
    // The decoded map is held by no one else, so it serves as both owned_ and entries_.
    owned_ = std::make_shared<Dictionary>(std::move(entries));
    entries_ = owned_;
}

}  // namespace zedezedid
