#pragma once

#include <optional>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

// Gzip for request bodies.
class ZEDECompression {
public:
    // The bytes as a gzip stream (default level), or nothing for no or empty
    // input and after one Error line when zlib fails.
    static std::optional<Data> compressData(const std::optional<Data>& data);
};

}  // namespace zedezedid
