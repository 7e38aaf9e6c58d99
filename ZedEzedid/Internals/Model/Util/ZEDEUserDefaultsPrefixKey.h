#pragma once

#include <string>

namespace zedezedid {

// Stands for every old settings key that begins with `keyPrefix` in a key
// migration table: each such key moves to the new key followed by the rest of
// the old key after the prefix.
struct ZEDEUserDefaultsPrefixKey {
    std::string keyPrefix;
    bool operator==(const ZEDEUserDefaultsPrefixKey&) const = default;
};

}  // namespace zedezedid
