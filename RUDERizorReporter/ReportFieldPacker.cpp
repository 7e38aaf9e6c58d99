/*
 * Encodes single report fields in protocol-buffers wire format straight into an async file, along
 * with the fixed header written before them. Each field goes out as a tag varint followed by a
 * body shaped by its wire type. Every emit helper returns its byte count whether or not it writes,
 * so one call can either size a field or write it.
 */
#include "RUDERizorReporter/ReportFieldPacker.h"

#include <cstdlib>
#include <cstring>

#include "RUDERizorReporter/AsyncString.h"

namespace ruderizor {
namespace {

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// A 64-bit value needs at most ten groups of seven bits.
constexpr size_t kMaxVarint = 10;

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02. The do-while makes 0 a single byte, 0x00.
size_t encodeVarint(uint64_t value, unsigned char* out) {
    size_t length = 0;
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        out[length++] = value != 0 ? (byte | 0x80) : byte;
    } while (value != 0);
    return length;
}

// Zigzag maps small magnitudes of either sign to small codes: 0, -1, 1, -2 become 0, 1, 2, 3. The
// arithmetic shift by 31 gives all ones for a negative value, and the result stays within 32 bits.
uint64_t zigzag32(int32_t value) {
    return static_cast<uint32_t>((static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31));
}

uint64_t zigzag64(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

// Emits bytes to the output, or only counts them.
size_t emit(ruderizor_async_file* file, const void* bytes, size_t length) {
    if (file != nullptr) {
        ruderizor_async_file_write(file, bytes, length);
    }
    return length;
}

size_t emitVarint(ruderizor_async_file* file, uint64_t value) {
    unsigned char buffer[kMaxVarint];
    return emit(file, buffer, encodeVarint(value, buffer));
}

// Lowest byte first whatever the host's byte order; only the low `width` bytes of `value` are
// used.
size_t emitLittleEndian(ruderizor_async_file* file, uint64_t value, size_t width) {
    unsigned char buffer[8];
    for (size_t i = 0; i < width; ++i) {
        buffer[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    return emit(file, buffer, width);
}

WireType wireTypeOf(ProtobufCType type) {
    switch (type) {
        case PROTOBUF_C_TYPE_SFIXED64:
        case PROTOBUF_C_TYPE_FIXED64:
        case PROTOBUF_C_TYPE_DOUBLE:
            return kFixed64;
        case PROTOBUF_C_TYPE_SFIXED32:
        case PROTOBUF_C_TYPE_FIXED32:
        case PROTOBUF_C_TYPE_FLOAT:
            return kFixed32;
        case PROTOBUF_C_TYPE_STRING:
        case PROTOBUF_C_TYPE_BYTES:
        case PROTOBUF_C_TYPE_MESSAGE:
            return kLengthDelimited;
        default:
            return kVarint;
    }
}

// Copying through memcpy reads `value` without any alignment requirement.
template <typename T>
T load(const void* value) {
    T result;
    std::memcpy(&result, value, sizeof(T));
    return result;
}

}  // namespace

bool ruderizor_report_write_header(ruderizor_async_file* file) {
    unsigned char header[kReportHeaderSize];
    ruderizor_async_memcpy(header, kReportFileMagic, sizeof(kReportFileMagic));
    header[sizeof(kReportFileMagic)] = kReportFileVersion;
    return ruderizor_async_file_write(file, header, sizeof(header));
}

size_t ruderizor_writer_pack(ruderizor_async_file* file, uint32_t field_id, ProtobufCType type,
                             const void* value) {
    // PROTOBUF_C_TYPE_MESSAGE is the last code in the runtime's list, so anything above it is
    // unknown.
    if (static_cast<unsigned>(type) > PROTOBUF_C_TYPE_MESSAGE) {
        abort();
    }
    // Field 3 as a varint gives the tag (3 << 3) | 0 = 24, one byte; field 16 length-delimited
    // gives 130, two bytes 0x82 0x01.
    size_t size = emitVarint(file, (static_cast<uint64_t>(field_id) << 3) | wireTypeOf(type));
    switch (type) {
        case PROTOBUF_C_TYPE_INT32:
            // Sign-extended: a negative value takes all ten bytes.
            return size + emitVarint(file, static_cast<uint64_t>(static_cast<int64_t>(load<int32_t>(value))));
        case PROTOBUF_C_TYPE_SINT32:
            return size + emitVarint(file, zigzag32(load<int32_t>(value)));
        case PROTOBUF_C_TYPE_SINT64:
            return size + emitVarint(file, zigzag64(load<int64_t>(value)));
        case PROTOBUF_C_TYPE_UINT32:
        case PROTOBUF_C_TYPE_ENUM:
            // An enum arrives as int32_t and is read as uint32_t, so a negative value packs in
            // five bytes, not the ten an INT32 takes.
            return size + emitVarint(file, load<uint32_t>(value));
        case PROTOBUF_C_TYPE_INT64:
        case PROTOBUF_C_TYPE_UINT64:
            return size + emitVarint(file, load<uint64_t>(value));
        case PROTOBUF_C_TYPE_SFIXED64:
        case PROTOBUF_C_TYPE_FIXED64:
        case PROTOBUF_C_TYPE_DOUBLE:
            return size + emitLittleEndian(file, load<uint64_t>(value), 8);
        case PROTOBUF_C_TYPE_SFIXED32:
        case PROTOBUF_C_TYPE_FIXED32:
        case PROTOBUF_C_TYPE_FLOAT:
            return size + emitLittleEndian(file, load<uint32_t>(value), 4);
        case PROTOBUF_C_TYPE_BOOL: {
            // The stored byte goes out as it is; readers take any non-zero value as true.
            return size + emit(file, value, 1);
        }
        // The length prefix goes first, so the text is scanned for its NUL beforehand; the NUL
        // itself is not written.
        case PROTOBUF_C_TYPE_STRING: {
            const char* text = static_cast<const char*>(value);
            size_t length = 0;
            while (text[length] != 0) {
                ++length;
            }
            size += emitVarint(file, length);
            return size + emit(file, text, length);
        }
        case PROTOBUF_C_TYPE_BYTES: {
            const auto* data = static_cast<const ProtobufCBinaryData*>(value);
            size += emitVarint(file, data->len);
            return size + emit(file, data->data, data->len);
        }
        case PROTOBUF_C_TYPE_MESSAGE:
            // The returned count covers only the tag and this length; the caller adds the body it
            // packs afterwards.
            return size + emitVarint(file, load<uint32_t>(value));
    }
    abort();
}

}  // namespace ruderizor
