#pragma once

#include <memory>
#include <source_location>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

class ZEDECoder;
class ZEDEDecoder;
class ZEDEJsonMembers;
class ZEDEJsonWriter;

// An object that keyed archiving can write and read back. Every class is
// registered under its class name (ZEDEUtility::registerArchiveClass) so that
// the archive can name it and build it again.
//
// Subclasses override the virtuals and call their base class's version first,
// so the base fields are part of every subclass.
class ZEDECoding {
public:
    virtual ~ZEDECoding() = default;
    // The name the archive stores; also the name used in validity messages.
    virtual const char* className() const = 0;
    virtual void encodeWithCoder(ZEDECoder& coder) const = 0;
    // Reads the fields back. A value of the wrong type makes the decoder fail
    // (the whole archive then reads as nothing); the object is discarded.
    virtual void initWithCoder(ZEDEDecoder& coder) = 0;
    // Field-by-field equality; two absent values are equal.
    virtual bool isEqual(const ZEDECoding& other) const = 0;
};

// A model object that also has a JSON form and a validity rule.
class ZEDESerializableObject : public ZEDECoding {
public:
    // The object's JSON form: absent values are left out. Null means the object
    // has nothing to say (an empty extension).
    virtual ZEDEJson serializeToDictionary() const = 0;
    // Writes the same JSON as text; by default the text of the tree.
    virtual void writeJson(ZEDEJsonWriter& writer) const;
    // Whether the required fields are present. Reports the first missing one
    // at Verbose level as `<class>: "<field>" is not valid.` Models without a
    // rule are valid.
    virtual bool isValid() const { return true; }
};

// A model whose JSON form is always an object, made of members that each
// class puts in `writeMembers`: the tree and the text come from that one
// function, so an upload writes its logs without building a tree first.
class ZEDEJsonObjectModel : public ZEDESerializableObject {
public:
    ZEDEJson serializeToDictionary() const final;
    void writeJson(ZEDEJsonWriter& writer) const final;

protected:
    // Subclasses put their base class's members first, then their own.
    virtual void writeMembers(ZEDEJsonMembers& members) const = 0;
};

// Equality of two optional objects: both absent, or both present and equal.
template <typename A, typename B>
bool ZEDEObjectsEqual(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->isEqual(*b);
}

// Reports a missing or invalid required field the way every model does.
void ZEDELogInvalidField(const char* className, const char* field,
                         const std::source_location& where = std::source_location::current());

}  // namespace zedezedid
