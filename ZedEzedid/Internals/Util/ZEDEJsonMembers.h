#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

class ZEDESerializableObject;

// Where a model object puts the members of its JSON object, in order. The same
// member-writing code then builds the tree (ZEDEJsonTreeMembers) or writes the
// text straight away (ZEDEJsonWriter), so the two forms cannot drift apart.
// Each key is put at most once per object.
class ZEDEJsonMembers {
public:
    virtual ~ZEDEJsonMembers() = default;
    virtual void putString(const char* key, std::string_view value) = 0;
    virtual void putNumber(const char* key, std::int64_t value) = 0;
    virtual void putBool(const char* key, bool value) = 0;
    // An array of strings and an object of strings (in the map's order): the
    // shapes most logs carry, put without building a tree for them.
    virtual void putStrings(const char* key, const std::vector<std::string>& values) = 0;
    virtual void putStringDictionary(const char* key, const ZEDEStringDictionary& values) = 0;
    // Any JSON value, written as the tree would be.
    virtual void putJson(const char* key, ZEDEJson value) = 0;
    // A nested model object in its JSON form.
    virtual void putObject(const char* key, const ZEDESerializableObject& object) = 0;
};

// Members that go into a JSON object tree.
class ZEDEJsonTreeMembers final : public ZEDEJsonMembers {
public:
    explicit ZEDEJsonTreeMembers(ZEDEJson& object) : object_(object) {}

    void putString(const char* key, std::string_view value) override;
    void putNumber(const char* key, std::int64_t value) override;
    void putBool(const char* key, bool value) override;
    void putStrings(const char* key, const std::vector<std::string>& values) override;
    void putStringDictionary(const char* key, const ZEDEStringDictionary& values) override;
    void putJson(const char* key, ZEDEJson value) override;
    void putObject(const char* key, const ZEDESerializableObject& object) override;

private:
    ZEDEJson& object_;
};

}  // namespace zedezedid
