#pragma once

#include <cstdint>

namespace ruderizor {

// Reads values of another byte order through one set of functions: the
// native accessor returns each argument as it is, the swapped one reverses
// its bytes. Async-signal-safe.
struct RUderizor_async_byteorder {
    uint16_t (*swap16)(uint16_t);
    uint32_t (*swap32)(uint32_t);
    uint64_t (*swap64)(uint64_t);
};

const RUderizor_async_byteorder* ruderizor_async_byteorder_direct();
const RUderizor_async_byteorder* ruderizor_async_byteorder_swapped();

}  // namespace ruderizor
