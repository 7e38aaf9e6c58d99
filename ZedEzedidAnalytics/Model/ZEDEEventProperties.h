#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/Properties/ZEDETypedProperty.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// The typed properties of one event, by name. Each setter stores a new typed
// property under the key, replacing any earlier one of any kind; a refused
// call (a missing key or value, a double that is not finite) logs one Error
// and leaves the container as it was. Setters answer the container so calls
// can be chained.
//
// Every operation takes the container's lock, so an application may fill it
// on one thread while another reads it. The archive holds the dictionary
// alone.
//
// Every event copies its container, and the service reads it several times
// on the way to the store, so the entries are shared between the container
// and its snapshots and copies: a snapshot is never changed, and a container
// whose entries have been handed out copies them before its next change.
// Stored typed properties are treated as values and never changed either.
class ZEDEEventProperties : public ZEDECoding {
public:
    static constexpr const char kClassName[] = "ZEDEEventProperties";
    using Dictionary = std::map<std::string, std::shared_ptr<const ZEDETypedProperty>>;
    using Snapshot = std::shared_ptr<const Dictionary>;

    ZEDEEventProperties() = default;
    // One string property per entry, named after its key.
    explicit ZEDEEventProperties(const ZEDEStringDictionary& strings);
    // A container that starts with the entries of `snapshot`.
    explicit ZEDEEventProperties(Snapshot snapshot);
    ZEDEEventProperties(const ZEDEEventProperties&) = delete;
    ZEDEEventProperties& operator=(const ZEDEEventProperties&) = delete;

    ZEDEEventProperties& setString(const std::optional<std::string>& value,
                                   const std::optional<std::string>& key);
    ZEDEEventProperties& setDouble(double value, const std::optional<std::string>& key);
    ZEDEEventProperties& setInt64(std::int64_t value, const std::optional<std::string>& key);
    ZEDEEventProperties& setBool(bool value, const std::optional<std::string>& key);
    ZEDEEventProperties& setDate(const std::optional<Date>& value, const std::optional<std::string>& key);
    // Stores an already made property under `key` (the service stores cut
    // copies this way).
    void setTypedProperty(std::shared_ptr<const ZEDETypedProperty> property, const std::string& key);
    void removePropertyForKey(const std::string& key);

    // A snapshot of the entries; later changes to the container do not show
    // in it. Copies nothing: the container copies its entries at its next
    // change instead.
    Snapshot snapshot() const;
    // The same entries as a dictionary of the caller's own.
    Dictionary properties() const;
    std::size_t count() const;
    bool isEmpty() const;
    // Each property's JSON object, in key order.
    ZEDEJson serializeToArray() const;
    // Adds every entry of `other`; its entries replace those with equal keys.
    void mergeEventProperties(const ZEDEEventProperties& other);
    // A new container with the same entries; neither sees the other's later
    // changes.
    std::shared_ptr<ZEDEEventProperties> copy() const;

    // Whether a key or value is present; logs one Error when it is not.
    static bool validateKey(const std::optional<std::string>& key);
    template <typename Value>
    static bool validateValue(const std::optional<Value>& value) {
        if (!value) {
            logMissingValue();
        }
        return value.has_value();
    }

    const char* className() const override { return kClassName; }
    // Same class and equal entries (properties compare by type and value).
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

private:
    template <typename Kind, typename Value>
    ZEDEEventProperties& store(const std::string& key, Value value);
    static void logMissingValue();
    // Under the lock: the entries as they are, and the entries ready to be
    // changed in place (copied first when they have been handed out).
    const Dictionary& entries() const;
    Dictionary& editableEntries();

    mutable std::recursive_mutex mutex_;
    // The entries, null while there are none. Once handed out to a snapshot
    // or a copy they are never changed again.
    Snapshot entries_;
    // The same entries while no one else holds them; null once handed out.
    mutable std::shared_ptr<Dictionary> owned_;
};

}  // namespace zedezedid
