// Property lists come from the settings file and from records that other
// machines wrote: any bytes must parse or be refused, and what parses must
// write out as a document that reads back to the same value.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = PropertyList::parseXml(bytes);
    if (!value) {
        return 0;
    }
    const std::string written = PropertyList::toXml(*value);
    std::string error;
    const auto again = PropertyList::parseXml(written, &error);
    if (!again || PropertyList::toXml(*again) != written) {
        std::abort();
    }
    return 0;
}
