// The JSON commands take any text the user has: it must be reformatted or
// refused, and a reformatted text must come out the same when reformatted again
// (nothing altered by a second pass, no value changed on the way).

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "Application/Transforms/JSONFormatting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace scrivloom;
    if (size == 0) {
        return 0;
    }
    const unsigned options = data[0] & (JSONWritingPrettyPrinted | JSONWritingSortedKeys);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const auto once = reformatJSON(text, options);
    if (!once) {
        return 0;
    }
    const auto twice = reformatJSON(*once, options);
    if (!twice || *twice != *once) {
        std::abort();
    }
    return 0;
}
