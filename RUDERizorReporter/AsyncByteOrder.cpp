/*
 * Provides two constant tables of 16-, 32- and 64-bit conversions. One table returns values
 * unchanged; the other reverses their byte order with compiler builtins. A caller picks a table
 * once and then converts without branching.
 */
#include "RUDERizorReporter/AsyncByteOrder.h"

namespace ruderizor {
namespace {

uint16_t same16(uint16_t value) {
    return value;
}
uint32_t same32(uint32_t value) {
    return value;
}
uint64_t same64(uint64_t value) {
    return value;
}
uint16_t swapped16(uint16_t value) {
    return __builtin_bswap16(value);
}
uint32_t swapped32(uint32_t value) {
    return __builtin_bswap32(value);
}
uint64_t swapped64(uint64_t value) {
    return __builtin_bswap64(value);
}

// Both tables have static storage, so the returned pointers stay valid for the whole run.
constexpr RUderizor_async_byteorder kDirect{same16, same32, same64};
constexpr RUderizor_async_byteorder kSwapped{swapped16, swapped32, swapped64};

}  // namespace

const RUderizor_async_byteorder* ruderizor_async_byteorder_direct() {
    return &kDirect;
}
const RUderizor_async_byteorder* ruderizor_async_byteorder_swapped() {
    return &kSwapped;
}

}  // namespace ruderizor
