#pragma once

#include <protobuf-c/protobuf-c.h>

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/AsyncFile.h"

namespace ruderizor {

// A report file: the 7 ASCII bytes "rzcrash", the format version byte, then
// one ruderizor.CrashReport message in protocol-buffers wire format.
inline constexpr char kReportFileMagic[] = {'r', 'z', 'c', 'r', 'a', 's', 'h'};
inline constexpr uint8_t kReportFileVersion = 1;
inline constexpr size_t kReportHeaderSize = sizeof(kReportFileMagic) + 1;

// Writes the 8-byte header; false when the output refuses it.
bool ruderizor_report_write_header(ruderizor_async_file* file);

// Packs one field of the report at crash time, without allocating: the tag
// (field number and wire type) and the value, in wire format. With a null
// `file` nothing is written and only the size is counted, which is how a
// sub-message's length is found before its head is written.
//
// `value` points to the field's value in its C type: int32_t, uint32_t,
// int64_t, uint64_t, float, double, bool (one byte); a NUL-terminated string (`const
// char*`, not a pointer to it) for PROTOBUF_C_TYPE_STRING; a
// ProtobufCBinaryData for bytes; a uint32_t length for a message, of which
// only the head is packed (the caller then packs its fields). Enumerations are
// int32_t values packed as unsigned 32-bit varints. A negative int32 takes ten
// bytes, as the format sign-extends it to 64 bits.
//
// Answers the number of bytes the field takes. A type code outside the
// runtime's list ends the process: it can only come from a programming error,
// and a report with a field of unknown shape would not decode anyway.
size_t ruderizor_writer_pack(ruderizor_async_file* file, uint32_t field_id, ProtobufCType type,
                             const void* value);

}  // namespace ruderizor
