#include "Platform/CloudKit/RecordFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "Platform/CloudKit/AssetCopy.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/PropertyListFileRead.h"
#include "Platform/Foundation/RegularFile.h"

namespace platform::cloudkit {
namespace {

constexpr std::string_view kExtension = ".record";
// The length of the random part that the atomic writer gives its temporary files.
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::int64_t kFormatVersion = 1;
// The record of the largest note: its Base64 (4/3 of it) in indented lines
// comes to less than 3/2 of the note, and the other keys to a few hundred
// bytes. A larger file is no record of ours.
constexpr std::uint64_t kLargestRecordFile = kLargestOutsideFile / 2 * 3 + (1u << 20);
// Assets go to their copies as they are read, but a text field of another
// writer may still be as long as a note. A record file that is a link
// (sync tools carry them from other machines) is damaged: what it leads to
// on this machine, a file of the person's or a record kept elsewhere, is
// never read as the note's record.
constexpr PropertyList::ReadOptions kRecordReading{
    .largestFile = kLargestRecordFile, .finalLink = FinalLink::Refuse, .longTexts = true};

namespace key {
constexpr const char* kFormat = "formatVersion";
constexpr const char* kName = "recordName";
constexpr const char* kType = "recordType";
constexpr const char* kCreated = "creationDate";
constexpr const char* kModified = "modificationDate";
constexpr const char* kTag = "recordChangeTag";
constexpr const char* kCounter = "recordChangeCounter";
constexpr const char* kFields = "fields";
constexpr const char* kAsset = "asset";
}  // namespace key

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

RecordResult notFound(const std::filesystem::path& file) {
    return {std::nullopt, Error{ErrorCode::UnknownItem, "Record not found: " + file.filename().string()}};
}

Error corrupt(const std::filesystem::path& file, const std::string& why) {
    return {ErrorCode::CorruptRecord, "The record file " + file.string() + " is damaged: " + why};
}

// An asset's file, open for the writer to read its bytes a slice at a time,
// so that a note of any size is never held whole to be written.
class AssetSlices {
public:
    explicit AssetSlices(const std::filesystem::path& file)
        : file_(file), fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~AssetSlices() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    AssetSlices(const AssetSlices&) = delete;
    AssetSlices& operator=(const AssetSlices&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // True once a read failed.
    bool failed() const { return failed_; }
    const std::filesystem::path& file() const { return file_; }

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                failed_ = true;
                return std::nullopt;
            }
        }
    }

private:
    std::filesystem::path file_;
    int fd_;
    bool failed_ = false;
};

Error unreadableAsset(const std::filesystem::path& file) {
    return {ErrorCode::AssetFileNotFound, "Cannot read the asset file " + file.string()};
}

// Where a record's asset bytes go as the record is read: a private copy for
// each <data> value, of which those of the fields' assets are kept by field
// name (the last one where a field was given twice).
class AssetCopies final : public PropertyList::DataReceivers {
public:
    explicit AssetCopies(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::unique_ptr<Value> begin() override { return std::make_unique<AssetCopy>(folder_, &error_); }

    void claim(const std::vector<std::string>& path, std::unique_ptr<Value> value) override {
        if (path.size() == 3 && path[0] == key::kFields && path[2] == key::kAsset) {
            copies_[path[1]].reset(static_cast<AssetCopy*>(value.release()));
        }
    }

    // The copy of the asset of the field `name`, or null when its data was
    // not streamed (it held no text).
    AssetCopy* copyOf(const std::string& name) {
        const auto found = copies_.find(name);
        return found == copies_.end() ? nullptr : found->second.get();
    }

    // Why a copy could not be written, as errno, or 0.
    int error() const { return error_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::unique_ptr<AssetCopy>> copies_;
    int error_ = 0;
};

// Checks the Base64 of a record's <data> values without keeping their bytes,
// for a read of the record's metadata alone.
class AssetChecks final : public PropertyList::DataReceivers {
public:
    std::unique_ptr<Value> begin() override { return std::make_unique<Discarded>(); }
    void claim(const std::vector<std::string>&, std::unique_ptr<Value>) override {}

private:
    struct Discarded final : Value {
        bool take(std::span<const std::uint8_t>) override { return true; }
    };
};

Error unkeptAsset(const std::string& name, const std::filesystem::path& folder, int error) {
    return {ErrorCode::ServiceUnavailable, "Cannot keep the asset of the field " + name + " in " +
                                               folder.string() + ": " + std::strerror(error)};
}

// The stored form of a field. An asset's bytes are read only as the record is
// written: its <data> stands empty here.
PlistValue encodeField(const FieldValue& value) {
    return std::visit(
        [](const auto& field) {
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, Asset>) {
                PlistDict asset;
                asset.emplace(key::kAsset, PlistData());
                return PlistValue(std::move(asset));
            } else {
                return PlistValue(field);
            }
        },
        value);
}

// The field stored as `value`; asset bytes are in their private copies.
std::optional<FieldValue> decodeField(const std::filesystem::path& file, const std::string& name,
                                      const PlistValue& value, AssetCopies& copies, Error& failure) {
    if (const auto* text = value.get<std::string>()) {
        return FieldValue(*text);
    }
    if (const auto* integer = value.get<std::int64_t>()) {
        return FieldValue(*integer);
    }
    if (const auto* real = value.get<double>()) {
        return FieldValue(*real);
    }
    if (const auto* date = value.get<PlistDate>()) {
        return FieldValue(*date);
    }
    const auto* dict = value.get<PlistDict>();
    const auto found = dict == nullptr ? PlistDict::const_iterator() : dict->find(key::kAsset);
    const PlistData* bytes =
        dict == nullptr || found == dict->end() ? nullptr : found->second.get<PlistData>();
    if (bytes == nullptr) {
        failure = corrupt(file, "the field " + name + " has a value of no known type");
        return std::nullopt;
    }
    // Data without any text (an empty asset) never reached a copy.
    AssetCopy* copy = copies.copyOf(name);
    std::unique_ptr<AssetCopy> empty;
    if (copy == nullptr) {
        empty = std::make_unique<AssetCopy>(copies.folder());
        copy = empty.get();
    }
    auto kept = copy->keep();
    if (!kept) {
        failure = unkeptAsset(name, copies.folder(), copy->error());
        return std::nullopt;
    }
    return FieldValue(Asset::owning(std::move(*kept)));
}

std::optional<Date> dateIn(const PlistDict& dict, const char* name) {
    const auto found = dict.find(name);
    if (found == dict.end()) {
        return std::nullopt;
    }
    if (const auto* date = found->second.get<PlistDate>()) {
        return *date;
    }
    return std::nullopt;
}

const std::string* stringIn(const PlistDict& dict, const char* name) {
    const auto found = dict.find(name);
    return found == dict.end() ? nullptr : found->second.get<std::string>();
}

}  // namespace

std::optional<std::string> recordFileName(std::string_view recordName) {
    if (recordName.empty() || recordName.size() > kLongestNameOrTag || recordName.front() == '.') {
        return std::nullopt;
    }
    for (const char c : recordName) {
        if (!isNameCharacter(c)) {
            return std::nullopt;
        }
    }
    return std::string(recordName) + std::string(kExtension);
}

bool isRecordFileName(std::string_view fileName) {
    if (fileName.size() <= kExtension.size() || !fileName.ends_with(kExtension)) {
        return false;
    }
    return recordFileName(fileName.substr(0, fileName.size() - kExtension.size())).has_value();
}

namespace {

// Reads the record at `file`; its fields only when `assetFolder` is given.
RecordResult parseRecordFile(const std::filesystem::path& file, const std::filesystem::path* assetFolder) {
    // A link that leads nowhere is still a file in the record's place.
    std::error_code status;
    if (std::filesystem::symlink_status(file, status).type() == std::filesystem::file_type::not_found) {
        return notFound(file);
    }
    // Asset bytes go to their copies as the file is read; a read of the
    // metadata only checks them.
    AssetCopies copies(assetFolder != nullptr ? *assetFolder : std::filesystem::path());
    AssetChecks checks;
    PropertyList::ReadOptions options = kRecordReading;
    options.dataReceivers =
        assetFolder != nullptr ? static_cast<PropertyList::DataReceivers*>(&copies) : &checks;
    std::string reason;
    FileReadFailure failure = FileReadFailure::None;
    const auto root = PropertyList::readFile(file, options, &reason, &failure);
    if (!root) {
        if (copies.error() != 0) {
            return {std::nullopt, Error{ErrorCode::ServiceUnavailable, "Cannot keep an asset in " +
                                                                           copies.folder().string() + ": " +
                                                                           std::strerror(copies.error())}};
        }
        // Gone between the look and the read: replaced by a sync tool's
        // rename or removed, as if it had not been there.
        if (failure == FileReadFailure::Missing) {
            return notFound(file);
        }
        // The system would not open or read it for the moment: it says
        // nothing of the record, which may be another machine's newest
        // text, so it is neither called damaged nor kept and replaced.
        if (failure == FileReadFailure::Unreadable) {
            if (!reason.empty()) {
                reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
            }
            return {std::nullopt, Error{ErrorCode::ServiceUnavailable, std::move(reason)}};
        }
        return {std::nullopt, corrupt(file, reason)};
    }
    const auto* dict = root->get<PlistDict>();
    if (dict == nullptr) {
        return {std::nullopt, corrupt(file, "not a dictionary")};
    }
    const std::string* name = stringIn(*dict, key::kName);
    const std::string* type = stringIn(*dict, key::kType);
    if (name == nullptr || type == nullptr) {
        return {std::nullopt, corrupt(file, "no record name or type")};
    }
    const std::string* tag = stringIn(*dict, key::kTag);
    const std::pair<const char*, const std::string*> identifiers[] = {
        {key::kName, name}, {key::kType, type}, {key::kTag, tag}};
    for (const auto& [field, text] : identifiers) {
        if (text != nullptr && text->size() > kLongestNameOrTag) {
            return {std::nullopt, corrupt(file, std::string("its ") + field + " is longer than " +
                                                    std::to_string(kLongestNameOrTag) + " bytes")};
        }
    }
    Record record(*type, RecordID{*name});
    Record::Metadata metadata;
    metadata.creationDate = dateIn(*dict, key::kCreated);
    metadata.modificationDate = dateIn(*dict, key::kModified);
    if (tag != nullptr) {
        metadata.recordChangeTag = *tag;
    }
    if (const auto found = dict->find(key::kCounter); found != dict->end()) {
        if (const auto* counter = found->second.get<std::int64_t>()) {
            metadata.changeCounter = *counter;
        }
    }
    record.setMetadata(std::move(metadata));
    if (assetFolder == nullptr) {
        return {std::move(record), std::nullopt};
    }
    if (const auto found = dict->find(key::kFields); found != dict->end()) {
        const auto* fields = found->second.get<PlistDict>();
        if (fields == nullptr) {
            return {std::nullopt, corrupt(file, "fields are not a dictionary")};
        }
        for (const auto& [fieldName, value] : *fields) {
            Error failure{ErrorCode::CorruptRecord, {}};
            auto decoded = decodeField(file, fieldName, value, copies, failure);
            if (!decoded) {
                return {std::nullopt, std::move(failure)};
            }
            record.setObject(fieldName, std::move(*decoded));
        }
    }
    return {std::move(record), std::nullopt};
}

}  // namespace

RecordResult readRecordFile(const std::filesystem::path& file, const std::filesystem::path& assetFolder) {
    return parseRecordFile(file, &assetFolder);
}

RecordResult readRecordMetadata(const std::filesystem::path& file) {
    return parseRecordFile(file, nullptr);
}

std::optional<Error> writeRecordFile(const std::filesystem::path& file, const Record& record) {
    PlistDict fields;
    // Every asset is opened before anything is written, so that one that
    // cannot be read leaves the old record in place.
    std::map<std::string, std::unique_ptr<AssetSlices>> assets;
    for (const auto& [name, value] : record.fields()) {
        if (const auto* asset = std::get_if<Asset>(&value)) {
            auto slices = std::make_unique<AssetSlices>(asset->fileURL());
            if (!slices->isOpen()) {
                return unreadableAsset(asset->fileURL());
            }
            assets.emplace(name, std::move(slices));
        }
        fields.emplace(name, encodeField(value));
    }
    PlistDict dict;
    dict.emplace(key::kFormat, kFormatVersion);
    dict.emplace(key::kName, record.recordID().recordName);
    dict.emplace(key::kType, record.recordType());
    dict.emplace(key::kTag, record.recordChangeTag());
    if (const auto counter = record.changeCounter()) {
        dict.emplace(key::kCounter, *counter);
    }
    dict.emplace(key::kFields, std::move(fields));
    if (const auto created = record.creationDate()) {
        dict.emplace(key::kCreated, PlistValue(*created));
    }
    if (const auto modified = record.modificationDate()) {
        dict.emplace(key::kModified, PlistValue(*modified));
    }
    const PlistValue root(std::move(dict));
    PropertyList::StreamedData streamed;
    const PlistDict& storedFields = *root.get<PlistDict>()->at(key::kFields).get<PlistDict>();
    for (const auto& [name, slices] : assets) {
        const PlistValue& data = storedFields.at(name).get<PlistDict>()->at(key::kAsset);
        streamed.emplace(
            &data, [source = slices.get()](std::span<std::uint8_t> buffer) { return source->read(buffer); });
    }
    std::string reason;
    if (!platform::writeFileAtomically(
            file, [&](int fd) { return PropertyList::writeXml(fd, root, streamed); },
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &reason)) {
        for (const auto& [name, slices] : assets) {
            if (slices->failed()) {
                return unreadableAsset(slices->file());
            }
        }
        return Error{ErrorCode::ServiceUnavailable, "Cannot save the record: " + reason};
    }
    return std::nullopt;
}

int removeAbandonedTemporaryFiles(const std::filesystem::path& file, std::chrono::seconds minimumAge) {
    const std::string prefix = "." + file.filename().string() + ".";
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    std::error_code status;
    for (std::filesystem::directory_iterator it(file.parent_path(), status), end; !status && it != end;
         it.increment(status)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix)) {
            continue;
        }
        std::error_code timeStatus;
        const auto written = it->last_write_time(timeStatus);
        if (timeStatus || now - written < minimumAge) {
            continue;
        }
        std::error_code removeStatus;
        if (std::filesystem::remove(it->path(), removeStatus)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace platform::cloudkit
