/*
 * Builds byte buffers for hand-written call-frame tests through chained appends: fixed-width
 * integers in little-endian order, ULEB128 and SLEB128 values, raw bytes and NUL-terminated
 * strings. A test calls freeze with the final size before taking addresses, then keeps appending
 * and overwrites fields in place with patch32 and patch64.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace ruderizor::testing_support {

// Little-endian bytes of hand-made call-frame data. The bytes never move
// once `freeze` was called, so fields that hold addresses relative to
// themselves can be patched with real addresses.
class CfiBytes {
public:
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }
    // The address stays valid only while bytes_ does not reallocate, which freeze ensures up to
    // the capacity it reserved.
    uint64_t address(size_t offset = 0) const { return reinterpret_cast<uint64_t>(bytes_.data()) + offset; }

    CfiBytes& u8(uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    CfiBytes& raw(std::initializer_list<uint8_t> values) {
        bytes_.insert(bytes_.end(), values);
        return *this;
    }
    CfiBytes& u16(uint16_t value) { return fixed(value, 2); }
    CfiBytes& u32(uint32_t value) { return fixed(value, 4); }
    CfiBytes& u64(uint64_t value) { return fixed(value, 8); }
    // Seven bits per byte, lowest first, high bit set on every byte but the last: 300 gives 0xAC
    // 0x02.
    CfiBytes& uleb(uint64_t value) {
        do {
            uint8_t byte = value & 0x7f;
            value >>= 7;
            bytes_.push_back(static_cast<uint8_t>(byte | (value != 0 ? 0x80 : 0)));
        } while (value != 0);
        return *this;
    }
    CfiBytes& sleb(int64_t value) {
        bool more = true;
        while (more) {
            uint8_t byte = value & 0x7f;
            value >>= 7;
            // Stops once the rest of the value is all sign bits and bit 6 of this byte agrees with
            // that sign: -2 gives 0x7E, while 64 needs 0xC0 0x00 since 0x40 alone would read as
            // negative.
            more = !((value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40)));
            bytes_.push_back(static_cast<uint8_t>(byte | (more ? 0x80 : 0)));
        }
        return *this;
    }
    CfiBytes& text(const std::string& value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.push_back(0);
        return *this;
    }

    // Reserves the whole buffer up front, so later appends never move it.
    void freeze(size_t capacity) { bytes_.reserve(capacity); }

    // Copies in host byte order over bytes already present; offset + 4 must not pass size().
    void patch32(size_t offset, uint32_t value) { memcpy(&bytes_[offset], &value, 4); }
    void patch64(size_t offset, uint64_t value) { memcpy(&bytes_[offset], &value, 8); }

private:
    CfiBytes& fixed(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            // Lowest byte first, whatever the host's byte order.
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace ruderizor::testing_support
