// Property lists come from the settings file and from records that other
// machines wrote: any bytes must parse or be refused, and what parses must
// write out as a document that reads back to the same value. Records are
// read with long texts allowed, which lifts the XML parser's own limits (its
// bound on nesting among them), so both ways are read.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = PropertyList::parseXml(bytes);
    const auto withLongTexts = PropertyList::parseXml(bytes, {.longTexts = true});
    // The parser's other limits (on the length of names, say) may refuse
    // without long texts what reads with them, never the other way round.
    // Values are compared as written, where a NaN equals itself.
    if (value && (!withLongTexts || PropertyList::toXml(*value) != PropertyList::toXml(*withLongTexts))) {
        std::abort();
    }
    if (!withLongTexts) {
        return 0;
    }
    const std::string written = PropertyList::toXml(*withLongTexts);
    std::string error;
    const auto again = PropertyList::parseXml(written, &error);
    if (!again || PropertyList::toXml(*again) != written) {
        std::abort();
    }
    return 0;
}
