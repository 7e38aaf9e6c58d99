/*
 * Serializes, validates and archives the nine optional extensions of a Common Schema log through
 * one visitor, eachExtension. The visitor passes each lambda the JSON member name, the property
 * name and the pointer, in a fixed order. An extension added to the visitor therefore reaches JSON
 * output, validation and archiving together, while isEqual lists the fields on its own.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {
namespace {

// Every extension with its JSON member (also its archive key) and its
// property name, in the order of the JSON object.
template <typename Self, typename Visit>
void eachExtension(Self& self, Visit&& visit) {
    // This order sets the JSON member order and decides which invalid extension is reported.
    visit("metadata", "metadataExt", self.metadataExt);
    visit("protocol", "protocolExt", self.protocolExt);
    visit("user", "userExt", self.userExt);
    visit("device", "deviceExt", self.deviceExt);
    visit("os", "osExt", self.osExt);
    visit("app", "appExt", self.appExt);
    visit("net", "netExt", self.netExt);
    visit("sdk", "sdkExt", self.sdkExt);
    visit("loc", "locExt", self.locExt);
}

}  // namespace

ZEDEJson ZEDECSExtensions::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    eachExtension(*this, [&json](const char* member, const char*, const auto& extension) {
        if (extension) {
            if (auto object = extension->serializeToDictionary(); !object.is_null()) {
                json[member] = std::move(object);
            }
        }
    });
    return json;
}

bool ZEDECSExtensions::isValid() const {
    const char* invalid = nullptr;
    eachExtension(*this, [&invalid](const char*, const char* property, const auto& extension) {
        // Once one invalid extension is found, the flag skips the rest, so only the first in visit
        // order is logged.
        if (!invalid && extension && !extension->isValid()) {
            invalid = property;
        }
    });
    if (invalid) {
        ZEDELogInvalidField(kClassName, invalid);
        return false;
    }
    return true;
}

bool ZEDECSExtensions::isEqual(const ZEDECoding& other) const {
    // An object of another class is never equal. Null pointers on both sides are handed to
    // ZEDEObjectsEqual like any other pair.
    const auto* extensions = dynamic_cast<const ZEDECSExtensions*>(&other);
    return extensions && ZEDEObjectsEqual(protocolExt, extensions->protocolExt) &&
           ZEDEObjectsEqual(metadataExt, extensions->metadataExt) &&
           ZEDEObjectsEqual(userExt, extensions->userExt) &&
           ZEDEObjectsEqual(deviceExt, extensions->deviceExt) && ZEDEObjectsEqual(osExt, extensions->osExt) &&
           ZEDEObjectsEqual(appExt, extensions->appExt) && ZEDEObjectsEqual(netExt, extensions->netExt) &&
           ZEDEObjectsEqual(sdkExt, extensions->sdkExt) && ZEDEObjectsEqual(locExt, extensions->locExt);
}

void ZEDECSExtensions::encodeWithCoder(ZEDECoder& coder) const {
    eachExtension(*this, [&coder](const char* key, const char*, const auto& extension) {
        coder.encodeObject(key, extension);
    });
}

void ZEDECSExtensions::initWithCoder(ZEDEDecoder& coder) {
    eachExtension(*this, [&coder](const char* key, const char*, auto& extension) {
        // The decoded type comes from each pointer's element type, so every key is read as its own
        // extension class.
        extension = coder.decodeObject<typename std::decay_t<decltype(extension)>::element_type>(key);
    });
}

}  // namespace zedezedid
