#include <span>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr const char kFormatKey[] = "$archive";
constexpr const char kRootKey[] = "$root";
constexpr int kFormat = 1;
// Most logs fit: the text then grows no more than once.
constexpr std::size_t kUsualArchiveSize = 4096;
constexpr std::size_t kLargestKeptBuffer = 64 * 1024;
// Room for the archive's own wrapping (root, dictionaries, arrays) around the
// object levels the decoder allows.
constexpr int kMaxJsonDepth = 4 * ZEDEDecoder::kMaxDepth;

// Whether the JSON text nests deeper than `limit`; checked before parsing so
// that hostile input cannot make the parser build a huge tree.
bool nestsDeeperThan(const Data& data, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const auto byte : data) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (byte == '\\') {
                escaped = true;
            } else if (byte == '"') {
                inString = false;
            }
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '{' || byte == '[') {
            if (++depth > limit) {
                return true;
            }
        } else if (byte == '}' || byte == ']') {
            --depth;
        }
    }
    return false;
}

void logArchivingFailure(const std::string& reason) {
    ZEDELogError(kZEDELogTag, [&] { return "Archiving NSData failed with error: " + reason; });
}

// Writes the archive around the root value that `writeRoot` puts in and
// answers what `finish` makes of its bytes.
template <typename WriteRoot, typename Finish>
auto archive(WriteRoot writeRoot, Finish finish)
    -> std::optional<decltype(finish(std::span<const std::uint8_t>()))> {
    // Every save archives its log; its text lives only until it is copied
    // out below, so each thread writes into the same memory every time.
    thread_local std::string buffer;
    ZEDEJsonWriter writer(std::move(buffer));
    writer.reserve(kUsualArchiveSize);
    writer.beginObject();
    writer.key(kFormatKey);
    writer.writeNumber(kFormat);
    writer.key(kRootKey);
    ZEDECoder coder(writer);
    writeRoot(coder, writer);
    writer.endObject();
    buffer = writer.take();
    if (coder.failed()) {
        logArchivingFailure(coder.failureReason());
        return std::nullopt;
    }
    auto result = finish(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()));
    if (buffer.capacity() > kLargestKeptBuffer) {
        // A rare large log does not keep its memory for the thread's life.
        buffer = std::string();
    }
    return result;
}

Data copyOf(std::span<const std::uint8_t> bytes) {
    return Data(bytes.begin(), bytes.end());
}

// The archive's root value, or nothing after one Error line.
std::optional<nlohmann::json> readRoot(const Data& data, void (*fail)(const std::string&)) {
    if (nestsDeeperThan(data, kMaxJsonDepth)) {
        fail("objects are nested deeper than " + std::to_string(ZEDEDecoder::kMaxDepth) + " levels");
        return std::nullopt;
    }
    auto archive = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (archive.is_discarded() || !archive.is_object() ||
        archive.value(kFormatKey, nlohmann::json()) != kFormat || !archive.contains(kRootKey)) {
        fail("the data is not a keyed archive");
        return std::nullopt;
    }
    return std::move(archive[kRootKey]);
}

}  // namespace

std::optional<Data> ZEDEUtility::archiveKeyedData(const std::shared_ptr<const ZEDECoding>& root) {
    if (!root) {
        return std::nullopt;
    }
    return archive([&](ZEDECoder& coder, ZEDEJsonWriter&) { coder.writeObject(*root); }, copyOf);
}

std::optional<std::string> ZEDEUtility::archiveKeyedBase64(const std::shared_ptr<const ZEDECoding>& root) {
    if (!root) {
        return std::nullopt;
    }
    return archive([&](ZEDECoder& coder, ZEDEJsonWriter&) { coder.writeObject(*root); },
                   [](std::span<const std::uint8_t> bytes) { return platform::Base64::encode(bytes); });
}

std::optional<Data> ZEDEUtility::archiveObjects(const std::vector<std::shared_ptr<const ZEDECoding>>& roots) {
    return archive(
        [&](ZEDECoder& coder, ZEDEJsonWriter& writer) {
            writer.beginArray();
            for (const auto& object : roots) {
                if (!object) {
                    coder.fail("the root array holds a null object");
                    break;
                }
                coder.writeObject(*object);
            }
            writer.endArray();
        },
        copyOf);
}

std::shared_ptr<ZEDECoding> ZEDEUtility::unarchiveKeyedData(const std::optional<Data>& data) {
    if (!data) {
        return nullptr;
    }
    const auto root = readRoot(*data, &ZEDEUtility::logUnarchivingFailure);
    if (!root) {
        return nullptr;
    }
    auto decoder = ZEDEDecoder::root(nlohmann::json::object());
    auto object = ZEDEDecoder::objectFromArchived(*root, decoder);
    if (!object) {
        logUnarchivingFailure(decoder.failureReason());
    }
    return object;
}

std::optional<std::vector<std::shared_ptr<ZEDECoding>>> ZEDEUtility::unarchiveObjects(
    const std::optional<Data>& data) {
    if (!data) {
        return std::nullopt;
    }
    const auto root = readRoot(*data, &ZEDEUtility::logUnarchivingFailure);
    if (!root) {
        return std::nullopt;
    }
    if (!root->is_array()) {
        logUnarchivingFailure("the root of the archive is not an array");
        return std::nullopt;
    }
    auto decoder = ZEDEDecoder::root(nlohmann::json::object());
    std::vector<std::shared_ptr<ZEDECoding>> objects;
    for (const auto& item : *root) {
        auto object = ZEDEDecoder::objectFromArchived(item, decoder);
        if (!object) {
            logUnarchivingFailure(decoder.failureReason());
            return std::nullopt;
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

void ZEDEUtility::logUnarchivingFailure(const std::string& reason) {
    ZEDELogError(kZEDELogTag, [&] { return "Unarchiving NSData failed with error: " + reason; });
}

void ZEDEUtility::addMigrationClasses(const std::map<std::string, std::string>& oldToCurrent) {
    ZEDEArchiveClassRegistry::addMigrationClasses(oldToCurrent);
}

}  // namespace zedezedid
