/*
 * Decodes unsigned and signed LEB128 integers from a memory object through one shared template,
 * reading byte by byte until a byte without the continuation bit, and reports the bytes used.
 */
#include "RUDERizorReporter/DwarfEncoding.h"

namespace ruderizor::ZS::async {
namespace {

constexpr uint64_t kMaxLebBytes = 10;

template <typename R>
ruderizor_error_t readLeb(const ruderizor_async_mobject* mobj, uint64_t address, int64_t offset,
                          bool isSigned, R* result, uint64_t* size) {
    uint64_t value = 0;
    unsigned shift = 0;
    // Each byte adds seven bits: 0xE5 0x8E 0x26 gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485
    // with size 3.
    for (uint64_t i = 0; i < kMaxLebBytes; ++i) {
        uint8_t byte = 0;
        if (ruderizor_async_mobject_read_uint8(mobj, address, offset + static_cast<int64_t>(i), &byte) !=
            RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_EINVAL;
        }
        // The tenth byte starts at shift 63, so bits at or past 64 are dropped rather than shifted
        // out of range.
        if (shift < 64) {
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        }
        shift += 7;
        if ((byte & 0x80) == 0) {
            // Bit 0x40 of the last byte is the sign: a single 0x7F leaves value 0x7F at shift 7,
            // then the fill gives -1.
            if (isSigned && shift < 64 && (byte & 0x40)) {
                value |= ~uint64_t{0} << shift;
            }
            *result = static_cast<R>(value);
            *size = i + 1;
            return RUDERIZOR_ESUCCESS;
        }
    }
    return RUDERIZOR_ENOTSUP;
}

}  // namespace

ruderizor_error_t ruderizor_async_dwarf_read_uleb128(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, uint64_t* result, uint64_t* size) {
    return readLeb(mobj, address, offset, false, result, size);
}

ruderizor_error_t ruderizor_async_dwarf_read_sleb128(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, int64_t* result, uint64_t* size) {
    return readLeb(mobj, address, offset, true, result, size);
}

}  // namespace ruderizor::ZS::async
