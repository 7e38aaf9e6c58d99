#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

// Writes compact JSON text straight into one string, byte for byte what
// ZEDEJsonText(tree) gives for the same tree: no spaces, "/" not escaped,
// control characters as \b \t \n \f \r or \u00xx, other text as it is, and
// bytes that are not UTF-8 replaced by U+FFFD. Keeps no tree, so uploads do
// not build one only to print it.
//
// Values written one after another inside an array (or after `key`) are
// separated by commas on their own.
class ZEDEJsonWriter final : public ZEDEJsonMembers {
public:
    ZEDEJsonWriter() = default;
    // Writes into `buffer`'s memory, emptied first: a writer used for every
    // log can keep one buffer instead of growing a new one each time.
    explicit ZEDEJsonWriter(std::string buffer) : text_(std::move(buffer)) { text_.clear(); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the current object.
    void key(std::string_view name);
    void writeString(std::string_view value);
    void writeNumber(std::int64_t value);
    // A value already in JSON text: a number printed, an object written before.
    void writeJsonText(std::string_view json);
    void writeBool(bool value);
    void writeJson(const ZEDEJson& value);
    void writeObject(const ZEDESerializableObject& object);

    void putString(const char* key, std::string_view value) override;
    void putNumber(const char* key, std::int64_t value) override;
    void putBool(const char* key, bool value) override;
    void putStrings(const char* key, const std::vector<std::string>& values) override;
    void putStringDictionary(const char* key, const ZEDEStringDictionary& values) override;
    void putJson(const char* key, ZEDEJson value) override;
    // The logs of one batch mostly share one device: an object put right
    // after the same object was put last is copied from that text instead of
    // written again. So an object put must live, unchanged, until the text is
    // taken.
    void putObject(const char* key, const ZEDESerializableObject& object) override;

    // Room for `size` bytes of text without growing.
    void reserve(std::size_t size) { text_.reserve(size); }
    const std::string& text() const { return text_; }
    std::string take() {
        lastObject_ = nullptr;
        return std::move(text_);
    }

private:
    // A comma unless the value opens its container or follows its key.
    void separate();
    void appendQuoted(std::string_view value);

    std::string text_;
    // The object putObject wrote last, and where its text is in text_.
    const ZEDESerializableObject* lastObject_ = nullptr;
    std::size_t lastObjectStart_ = 0;
    std::size_t lastObjectLength_ = 0;
};

}  // namespace zedezedid
