#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::cloudkit {

// Dates of records: whole seconds, so that they survive every property list
// (which keeps dates to the second) unchanged.
using Date = std::chrono::system_clock::time_point;

struct RecordID {
    std::string recordName;
    bool operator==(const RecordID&) const = default;
};

// A file carried by a record. An asset the caller makes points at the caller's
// own file, which the caller removes when it no longer needs it. The asset of a
// fetched record is a private copy that is deleted when the last Asset that
// refers to it goes away.
class Asset {
public:
    explicit Asset(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    // An asset that owns `fileURL`: the file is removed with the last copy.
    static Asset owning(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }
    bool operator==(const Asset& other) const { return fileURL_ == other.fileURL_; }

private:
    std::filesystem::path fileURL_;
    std::shared_ptr<const void> lease_;
};

// The value of one field of a record.
using FieldValue = std::variant<std::string, std::int64_t, double, Date, Asset>;

// A record: a type, a name, fields, and metadata that the store sets when it
// saves or reads the record.
class Record {
public:
    // What the store knows about a stored record.
    struct Metadata {
        std::optional<Date> creationDate;
        std::optional<Date> modificationDate;
        // Changes at every save; a save that must not overwrite other changes
        // sends the tag of the copy it was based on.
        std::string recordChangeTag;
        // Counts the saves of the record: a save stores one more than both
        // the record it replaces and the copy it was based on. Unlike the
        // dates, which come from the clocks of the machines that saved, it
        // orders the saves (see RecordOrder.h). Nothing in a record written
        // before records carried it.
        std::optional<std::int64_t> changeCounter;
    };

    Record(std::string recordType, RecordID recordID)
        : recordType_(std::move(recordType)), recordID_(std::move(recordID)) {}

    const std::string& recordType() const { return recordType_; }
    const RecordID& recordID() const { return recordID_; }

    // The field under `key`, or null.
    const FieldValue* objectForKey(const std::string& key) const;
    void setObject(const std::string& key, FieldValue value);
    void removeObject(const std::string& key);
    const std::map<std::string, FieldValue>& fields() const { return fields_; }

    std::optional<Date> creationDate() const { return metadata_.creationDate; }
    // Nothing for a record that was never saved.
    std::optional<Date> modificationDate() const { return metadata_.modificationDate; }
    const std::string& recordChangeTag() const { return metadata_.recordChangeTag; }
    std::optional<std::int64_t> changeCounter() const { return metadata_.changeCounter; }

    const Metadata& metadata() const { return metadata_; }
    // Set by the store. A caller that builds a record afresh may give it the
    // tag and counter of the copy its change is based on; it leaves the
    // dates alone.
    void setMetadata(Metadata metadata) { metadata_ = std::move(metadata); }

private:
    std::string recordType_;
    RecordID recordID_;
    std::map<std::string, FieldValue> fields_;
    Metadata metadata_;
};

}  // namespace platform::cloudkit
