#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Writes one object's fields into the archive. Absent values write nothing, so
// they read back as absent. The archive is JSON: strings, integers, reals and
// booleans as themselves, dates as {"$date": nanoseconds since 1970},
// objects as {"$class": name, fields...}, dictionaries as {"$dict": {...}}.
// The text goes straight into one writer: a log is archived for every save,
// and building a tree first only to print it cost more than the rest of the
// save.
class ZEDECoder {
public:
    explicit ZEDECoder(ZEDEJsonWriter& writer) : writer_(writer) {}

    void encodeString(const char* key, const std::optional<std::string>& value);
    void encodeDate(const char* key, const std::optional<Date>& value);
    void encodeInt64(const char* key, std::int64_t value);
    void encodeDouble(const char* key, double value);
    void encodeBool(const char* key, bool value);
    void encodeObject(const char* key, const std::shared_ptr<const ZEDECoding>& object);
    // Writes what encodeObject writes, for an object that many archives hold
    // alike (every log carries its device): while this thread meets objects
    // equal to the last one, the text written for that one is used again.
    // Only an object of exactly class T, whose equality sees every field it
    // archives, takes the shortcut.
    template <typename T>
    void encodeRecurringObject(const char* key, const std::shared_ptr<T>& object) {
        if (!object || typeid(*object) != typeid(T)) {
            encodeObject(key, object);
            return;
        }
        thread_local RecurringObject<T> last;
        writer_.key(key);
        if (last.object && last.object->isEqual(*object)) {
            writer_.writeJsonText(last.text);
            return;
        }
        const std::size_t start = writer_.text().size();
        writeObject(*object);
        if (failed()) {
            last.object.reset();
            return;
        }
        last.text.assign(writer_.text(), start);
        last.object = *object;
    }
    void encodeStringArray(const char* key, const std::optional<std::vector<std::string>>& value);
    void encodeStringDictionary(const char* key, const std::optional<ZEDEStringDictionary>& value);
    void encodePropertyTree(const char* key, const std::optional<ZEDEPropertyTree>& value);
    // Objects by name, as a dictionary.
    template <typename Objects>
    void encodeObjectDictionary(const char* key, const Objects& objects) {
        beginDictionary(key);
        for (const auto& [name, object] : objects) {
            writer_.key(name);
            writeObject(*object);
        }
        endDictionary();
    }
    // Objects in order, as an array; null items are left out.
    template <typename Objects>
    void encodeObjectArray(const char* key, const Objects& objects) {
        writer_.key(key);
        writer_.beginArray();
        for (const auto& object : objects) {
            if (object) {
                writeObject(*object);
            }
        }
        writer_.endArray();
    }
    // A value already in archive form (see archivedReal and archivedDate).
    void encodeArchivedValue(const char* key, const nlohmann::json& value);

    // Writes one object, with its class name, as the writer's next value.
    void writeObject(const ZEDECoding& object);

    // Marks the archive as failed; archiving then answers nothing.
    void fail(const std::string& reason);
    bool failed() const;
    const std::string& failureReason() const;

    // The archive forms of a date and of a real, for values put together
    // before they are written. Reals keep NaN and the infinities, which JSON
    // numbers cannot hold.
    static nlohmann::json archivedDate(Date date);
    static nlohmann::json archivedReal(double value);

private:
    // A copy of the object last written, kept apart from the caller's, which
    // may change after, and its text.
    template <typename T>
    struct RecurringObject {
        std::optional<T> object;
        std::string text;
    };

    void beginDictionary(const char* key);
    void endDictionary();
    void writeDate(Date date);
    void writeReal(double value);
    void writePropertyTree(const ZEDEPropertyTree& tree);

    ZEDEJsonWriter& writer_;
    std::string failure_;
};

// Reads one object's fields back. A present value of the wrong type, an
// unknown class or nesting deeper than 64 levels makes the whole read fail;
// the failing call then answers an absent value.
class ZEDEDecoder {
public:
    static constexpr int kMaxDepth = 64;

    std::optional<std::string> decodeString(const char* key);
    std::optional<Date> decodeDate(const char* key);
    std::int64_t decodeInt64(const char* key);
    double decodeDouble(const char* key);
    bool decodeBool(const char* key);
    std::shared_ptr<ZEDECoding> decodeObjectOfAnyClass(const char* key);
    template <typename T>
    std::shared_ptr<T> decodeObject(const char* key) {
        auto object = decodeObjectOfAnyClass(key);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed) {
            failWrongType(key);
        }
        return typed;
    }
    std::optional<std::vector<std::string>> decodeStringArray(const char* key);
    std::optional<ZEDEStringDictionary> decodeStringDictionary(const char* key);
    std::optional<ZEDEPropertyTree> decodePropertyTree(const char* key);
    // The raw archived value under `key`, or null when absent.
    const nlohmann::json* archivedValue(const char* key) const;

    void fail(const std::string& reason);
    void failWrongType(const char* key);
    bool failed() const;
    const std::string& failureReason() const;

    // Builds the object an archived value describes ({"$class": ...}).
    static std::shared_ptr<ZEDECoding> objectFromArchived(const nlohmann::json& value, ZEDEDecoder& parent);
    static std::optional<Date> dateFromArchived(const nlohmann::json& value);
    // A real, or an integer read as one.
    static std::optional<double> realFromArchived(const nlohmann::json& value);
    static std::optional<ZEDEPropertyTree> propertyTreeFromArchived(const nlohmann::json& value);

    // A decoder for the top of an archive.
    static ZEDEDecoder root(const nlohmann::json& fields);

private:
    ZEDEDecoder(const nlohmann::json& fields, const char* className, int depth,
                std::shared_ptr<std::string> failure);

    const nlohmann::json& fields_;
    const char* className_;
    int depth_;
    std::shared_ptr<std::string> failure_;
};

}  // namespace zedezedid
