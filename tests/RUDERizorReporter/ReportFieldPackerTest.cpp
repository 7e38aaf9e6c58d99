/*
 * Checks ruderizor_writer_pack, the crash-time encoder of single protobuf fields, byte for byte
 * against the protobuf wire format. It then rebuilds a whole report field by field and decodes it
 * with both the protobuf-c unpacker and RUDERizorReport. PackedFile writes through a real
 * descriptor wrapped in a ruderizor_async_file and reads the file back once it is closed. Every
 * packer call can run with a null file, which only counts bytes, or with a file, which writes
 * them. The counts must agree, and packMessage relies on this to write a sub-message's length
 * before its fields. A last test shows that output cut short at the file's limit no longer
 * decodes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/ReportFieldPacker.h"
#include "ruderizor.pb-c.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ruderizor;
using Bytes = std::vector<uint8_t>;

// Packs through a real descriptor, as at crash time, and answers the bytes.
class PackedFile {
public:
    PackedFile() {
        // Opened read-write and truncated, so each PackedFile starts from an empty file.
        fd_ = open((dir_ / "packed").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ruderizor_async_file_init(&file_, fd_, 0);
    }
    ruderizor_async_file* output() { return &file_; }
    // Closes the async file first, then reads the whole file back as bytes.
    Bytes finish() {
        ruderizor_async_file_close(&file_);
        std::string text = support::readFile(dir_ / "packed");
        return Bytes(text.begin(), text.end());
    }

private:
    support::TempDir dir_;
    int fd_;
    ruderizor_async_file file_;
};

// Packs one field twice. The null-file pass only counts, and both its count and the written count
// must equal the bytes that reached the file.
Bytes packOne(uint32_t field, ProtobufCType type, const void* value) {
    PackedFile packed;
    size_t counted = ruderizor_writer_pack(nullptr, field, type, value);
    size_t written = ruderizor_writer_pack(packed.output(), field, type, value);
    Bytes bytes = packed.finish();
    EXPECT_EQ(counted, bytes.size());
    EXPECT_EQ(written, bytes.size());
    return bytes;
}

TEST(ReportFieldPacker, VarintsZigzagAndSignExtension) {
    struct Row {
        const char* name;
        uint32_t field;
        ProtobufCType type;
        uint64_t raw;  // the value's bits, read at the type's width
        Bytes expected;
    };
    // Tags are field << 3 | wire type, so a varint in field 1 is 0x08 and in field 2 is 0x10.
    // Values go out seven bits per byte, low bits first, with the high bit set while more bytes
    // follow: 300 is 0b1_0010_1100, giving 0xAC then 0x02. A negative int32 is sign-extended to 64
    // bits, so -1 takes ten bytes. sint32 zigzags instead: -1 becomes 1 and 1 becomes 2. Field 16
    // gives 128, two bytes 0x80 0x01. Field 2^29 gives 2^32, which overflows 32 bits, so its tag
    // ends in 0x10.
    const Row rows[] = {
        {"uint32 0", 1, PROTOBUF_C_TYPE_UINT32, 0, {0x08, 0x00}},
        {"uint32 127", 1, PROTOBUF_C_TYPE_UINT32, 127, {0x08, 0x7F}},
        {"uint32 128", 1, PROTOBUF_C_TYPE_UINT32, 128, {0x08, 0x80, 0x01}},
        {"uint32 16384", 2, PROTOBUF_C_TYPE_UINT32, 16384, {0x10, 0x80, 0x80, 0x01}},
        {"uint32 max", 1, PROTOBUF_C_TYPE_UINT32, 0xFFFFFFFF, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"enum 5", 1, PROTOBUF_C_TYPE_ENUM, 5, {0x08, 0x05}},
        {"uint64 2^32", 3, PROTOBUF_C_TYPE_UINT64, 1ull << 32, {0x18, 0x80, 0x80, 0x80, 0x80, 0x10}},
        {"uint64 max",
         1,
         PROTOBUF_C_TYPE_UINT64,
         UINT64_MAX,
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"int64 -1",
         1,
         PROTOBUF_C_TYPE_INT64,
         UINT64_MAX,
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"int32 300", 1, PROTOBUF_C_TYPE_INT32, 300, {0x08, 0xAC, 0x02}},
        {"int32 -1 takes ten bytes",
         1,
         PROTOBUF_C_TYPE_INT32,
         0xFFFFFFFF,
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"int32 min",
         1,
         PROTOBUF_C_TYPE_INT32,
         0x80000000,
         {0x08, 0x80, 0x80, 0x80, 0x80, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"sint32 0", 1, PROTOBUF_C_TYPE_SINT32, 0, {0x08, 0x00}},
        {"sint32 -1", 1, PROTOBUF_C_TYPE_SINT32, 0xFFFFFFFF, {0x08, 0x01}},
        {"sint32 1", 1, PROTOBUF_C_TYPE_SINT32, 1, {0x08, 0x02}},
        {"sint32 min", 1, PROTOBUF_C_TYPE_SINT32, 0x80000000, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"sint64 -2", 1, PROTOBUF_C_TYPE_SINT64, UINT64_MAX - 1, {0x08, 0x03}},
        {"sint64 min",
         1,
         PROTOBUF_C_TYPE_SINT64,
         1ull << 63,
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"field 16 takes a two-byte tag", 16, PROTOBUF_C_TYPE_UINT32, 1, {0x80, 0x01, 0x01}},
        {"field 2^29 takes a 64-bit tag",
         0x20000000,
         PROTOBUF_C_TYPE_UINT32,
         1,
         {0x80, 0x80, 0x80, 0x80, 0x10, 0x01}},
    };
    for (const Row& row : rows) {
        // 32-bit types get a pointer to a uint32_t copy, so the packer reads exactly four bytes.
        // The 64-bit types point at raw itself.
        uint32_t narrow = static_cast<uint32_t>(row.raw);
        const void* value = row.type == PROTOBUF_C_TYPE_UINT64 || row.type == PROTOBUF_C_TYPE_INT64 ||
                                    row.type == PROTOBUF_C_TYPE_SINT64
                                ? static_cast<const void*>(&row.raw)
                                : static_cast<const void*>(&narrow);
        EXPECT_EQ(packOne(row.field, row.type, value), row.expected) << row.name;
    }
}

TEST(ReportFieldPacker, FixedWidthsAreLittleEndian) {
    uint32_t fixed32 = 0x04030201;
    uint64_t fixed64 = 0x0807060504030201;
    float one = 1.0f;
    double two = 2.0;
    // Fixed widths use wire type 5 (four bytes) or 1 (eight bytes), so field 1 gives tag 0x0D and
    // field 2 gives 0x11. The value follows low byte first: 1.0f is 0x3F800000, so its bytes end
    // 0x80 0x3F.
    EXPECT_EQ(packOne(1, PROTOBUF_C_TYPE_FIXED32, &fixed32), (Bytes{0x0D, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(packOne(1, PROTOBUF_C_TYPE_SFIXED32, &fixed32), (Bytes{0x0D, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(packOne(1, PROTOBUF_C_TYPE_FLOAT, &one), (Bytes{0x0D, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(packOne(2, PROTOBUF_C_TYPE_FIXED64, &fixed64),
              (Bytes{0x11, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(packOne(2, PROTOBUF_C_TYPE_SFIXED64, &fixed64),
              (Bytes{0x11, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(packOne(2, PROTOBUF_C_TYPE_DOUBLE, &two), (Bytes{0x11, 0, 0, 0, 0, 0, 0, 0, 0x40}));
}

TEST(ReportFieldPacker, BoolStringBytesAndMessageHeads) {
    // BOOL values are passed as one unsigned char each, here and in packBool.
    unsigned char yes = 1;
    unsigned char no = 0;
    EXPECT_EQ(packOne(6, PROTOBUF_C_TYPE_BOOL, &yes), (Bytes{0x30, 0x01}));
    EXPECT_EQ(packOne(6, PROTOBUF_C_TYPE_BOOL, &no), (Bytes{0x30, 0x00}));
    // STRING takes the C string itself, not a pointer to it. An empty string still writes the tag
    // and a zero length.
    EXPECT_EQ(packOne(3, PROTOBUF_C_TYPE_STRING, "abc"), (Bytes{0x1A, 0x03, 'a', 'b', 'c'}));
    EXPECT_EQ(packOne(3, PROTOBUF_C_TYPE_STRING, ""), (Bytes{0x1A, 0x00}));
    std::string long_(200, 'x');
    Bytes longPacked = packOne(1, PROTOBUF_C_TYPE_STRING, long_.c_str());
    ASSERT_EQ(longPacked.size(), 3u + 200u);
    // A 200-byte string needs a two-byte length: 200 is 0xC8 0x01, so tag and length take three
    // bytes.
    EXPECT_EQ((Bytes{longPacked[0], longPacked[1], longPacked[2]}), (Bytes{0x0A, 0xC8, 0x01}));
    uint8_t raw[] = {0x00, 0xFF, 0x10};
    ProtobufCBinaryData data{sizeof(raw), raw};
    EXPECT_EQ(packOne(4, PROTOBUF_C_TYPE_BYTES, &data), (Bytes{0x22, 0x03, 0x00, 0xFF, 0x10}));
    // An empty ProtobufCBinaryData with a null data pointer packs to just the tag and a zero
    // length.
    ProtobufCBinaryData empty{0, nullptr};
    EXPECT_EQ(packOne(4, PROTOBUF_C_TYPE_BYTES, &empty), (Bytes{0x22, 0x00}));
    uint32_t length = 300;
    // MESSAGE writes only the head: tag 0x4A (field 9, wire type 2) and the length given, with 300
    // as 0xAC 0x02. The body is packed by separate calls.
    EXPECT_EQ(packOne(9, PROTOBUF_C_TYPE_MESSAGE, &length), (Bytes{0x4A, 0xAC, 0x02}));
}

TEST(ReportFieldPackerDeathTest, UnknownTypeCodeAborts) {
    uint32_t value = 1;
    // A type code the packer does not handle ends the process. The empty pattern accepts any
    // output.
    EXPECT_DEATH(ruderizor_writer_pack(nullptr, 1, static_cast<ProtobufCType>(17), &value), "");
}

// Packs a sub-message the way the crash-time writer does: a pass without
// output for its size, then its head, then its fields.
template <typename Fields>
size_t packMessage(ruderizor_async_file* file, uint32_t field, Fields fields) {
    // The null-file call only counts the body. On a counting pass the body is not run again; its
    // counted size is added to the head instead. So inner lambdas of nested messages run more than
    // once.
    uint32_t size = static_cast<uint32_t>(fields(nullptr));
    size_t head = ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_MESSAGE, &size);
    return head + (file != nullptr ? fields(file) : size);
}

size_t packString(ruderizor_async_file* file, uint32_t field, const char* text) {
    return ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_STRING, text);
}

size_t packU64(ruderizor_async_file* file, uint32_t field, uint64_t value) {
    return ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_UINT64, &value);
}

size_t packU32(ruderizor_async_file* file, uint32_t field, uint32_t value) {
    return ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_UINT32, &value);
}

// ENUM values are passed as int32_t.
size_t packEnum(ruderizor_async_file* file, uint32_t field, int32_t value) {
    return ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_ENUM, &value);
}

size_t packBool(ruderizor_async_file* file, uint32_t field, bool value) {
    unsigned char byte = value ? 1 : 0;
    return ruderizor_writer_pack(file, field, PROTOBUF_C_TYPE_BOOL, &byte);
}

// Builds a processor sub-message: field 1 is an enum fixed at 1, then type and subtype as uint64.
size_t packProcessor(ruderizor_async_file* file, uint32_t field, uint64_t type, uint64_t subtype) {
    return packMessage(file, field, [&](ruderizor_async_file* out) {
        return packEnum(out, 1, 1) + packU64(out, 2, type) + packU64(out, 3, subtype);
    });
}

// The sections in the order and with the field order of the crash-time
// writer (size before base address in an image, for one).
Bytes packReportFieldByField() {
    PackedFile packed;
    ruderizor_async_file* file = packed.output();
    // The header comes first and is not protobuf. Both decoders below read the protobuf part only
    // after kReportHeaderSize bytes.
    ruderizor_report_write_header(file);
    uint8_t uuid[16] = {0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A,
                        0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
    // Field 9 carries the report's 16-byte identifier, which RUDERizorReport formats as the dashed
    // uppercase string checked below.
    packMessage(file, 9, [&](ruderizor_async_file* out) {
        ProtobufCBinaryData bytes{sizeof(uuid), uuid};
        return packBool(out, 1, false) + ruderizor_writer_pack(out, 2, PROTOBUF_C_TYPE_BYTES, &bytes);
    });
    // Field 1 is system info. Its fields are written in the order 1, 2, 5, 3, 4, and they must
    // decode to the same values regardless of that order.
    packMessage(file, 1, [&](ruderizor_async_file* out) {
        int64_t timestamp = 1700000000;
        return packEnum(out, 1, 5) + packString(out, 2, "12") +
               packString(out, 5, "Debian GNU/Linux 12 (bookworm)") + packEnum(out, 3, 1) +
               ruderizor_writer_pack(out, 4, PROTOBUF_C_TYPE_INT64, &timestamp);
    });
    packMessage(file, 8, [&](ruderizor_async_file* out) {
        return packString(out, 1, "Standard PC") + packProcessor(out, 2, 0x01000007, 3) + packU32(out, 3, 4) +
               packU32(out, 4, 8);
    });
    // Application info with an empty marketing version, which must unpack as an empty string.
    packMessage(file, 2, [&](ruderizor_async_file* out) {
        return packString(out, 1, "org.scrivloom.Scrivloom") + packString(out, 2, "42") +
               packString(out, 3, "");
    });
    packMessage(file, 7, [&](ruderizor_async_file* out) {
        return packString(out, 1, "scrivloom") + packU32(out, 2, 4242) +
               packString(out, 3, "/usr/bin/scrivloom") + packString(out, 4, "bash") + packU32(out, 5, 1) +
               packBool(out, 6, true) + packU64(out, 7, 1699999000);
    });
    // Writes two thread messages under field 3. Thread 0 is plain; thread 1 is marked crashed and
    // has two register sub-messages. Each thread has two frame sub-messages, and the first one
    // carries a symbol.
    for (uint32_t number = 0; number < 2; ++number) {
        packMessage(file, 3, [&](ruderizor_async_file* out) {
            // size adds up every part, so the lambda returns the body length on a counting pass
            // and the written length otherwise.
            size_t size = packU32(out, 1, number) + packBool(out, 3, number == 1);
            if (number == 1) {
                size += packMessage(out, 4, [&](ruderizor_async_file* o) {
                    return packString(o, 1, "rip") + packU64(o, 2, 0x401234);
                });
                size += packMessage(out, 4, [&](ruderizor_async_file* o) {
                    return packString(o, 1, "rsp") + packU64(o, 2, 0);
                });
            }
            size += packMessage(out, 2, [&](ruderizor_async_file* o) {
                return packU64(o, 3, 0x401234) + packMessage(o, 6, [&](ruderizor_async_file* s) {
                           return packString(s, 1, "_ZN4main3runEv") + packU64(s, 2, 0x401200);
                       });
            });
            size +=
                packMessage(out, 2, [&](ruderizor_async_file* o) { return packU64(o, 3, 0x7f0000001000); });
            return size;
        });
    }
    // A 20-byte build id, 0xA0 through 0xB3. The decoder must show it as forty lowercase hex
    // digits.
    uint8_t buildId[20];
    for (uint8_t i = 0; i < 20; ++i) {
        buildId[i] = static_cast<uint8_t>(0xA0 + i);
    }
    packMessage(file, 4, [&](ruderizor_async_file* out) {
        ProtobufCBinaryData bytes{sizeof(buildId), buildId};
        // Size (field 2) is written before base address (field 1), as the crash-time writer does.
        // The unpacker still maps each to its own member.
        return packU64(out, 2, 0x2000) + packU64(out, 1, 0x400000) +
               packString(out, 3, "/usr/bin/scrivloom") +
               ruderizor_writer_pack(out, 4, PROTOBUF_C_TYPE_BYTES, &bytes) +
               packProcessor(out, 5, 0x01000007, 3);
    });
    // Field 5 is the exception: name, reason and one frame sub-message.
    packMessage(file, 5, [&](ruderizor_async_file* out) {
        return packString(out, 1, "std::runtime_error") + packString(out, 2, "disk full") +
               packMessage(out, 3, [&](ruderizor_async_file* o) { return packU64(o, 3, 0x401300); });
    });
    // Field 6 is the signal. Its field 4 sub-message holds a type and two codes, written as
    // repeated field 2.
    packMessage(file, 6, [&](ruderizor_async_file* out) {
        return packString(out, 1, "SIGABRT") + packString(out, 2, "SI_TKILL") + packU64(out, 3, 0) +
               packMessage(out, 4, [&](ruderizor_async_file* o) {
                   return packU64(o, 1, 1) + packU64(o, 2, 0xA) + packU64(o, 2, 0xB);
               });
    });
    uint8_t custom[] = {'h', 'i'};
    ProtobufCBinaryData customData{sizeof(custom), custom};
    // Custom data is a top-level BYTES field, not a sub-message.
    ruderizor_writer_pack(file, 10, PROTOBUF_C_TYPE_BYTES, &customData);
    return packed.finish();
}

TEST(ReportFieldPacker, ReportPackedFieldByFieldUnpacksToTheSameValues) {
    Bytes file = packReportFieldByField();
    ASSERT_GT(file.size(), kReportHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string("rzcrash\x01", 8));

    // protobuf-c is given only the bytes after the header.
    Ruderizor__CrashReport* report = ruderizor__crash_report__unpack(nullptr, file.size() - kReportHeaderSize,
                                                                     file.data() + kReportHeaderSize);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->system_info->operating_system,
              RUDERIZOR__CRASH_REPORT__SYSTEM_INFO__OPERATING_SYSTEM__LINUX);
    EXPECT_STREQ(report->system_info->os_version, "12");
    EXPECT_STREQ(report->system_info->os_build, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(report->system_info->timestamp, 1700000000);
    EXPECT_STREQ(report->machine_info->model, "Standard PC");
    EXPECT_EQ(report->machine_info->processor->type, 0x01000007u);
    EXPECT_EQ(report->machine_info->logical_processor_count, 8u);
    EXPECT_STREQ(report->application_info->marketing_version, "");
    EXPECT_EQ(report->process_info->process_id, 4242u);
    EXPECT_STREQ(report->process_info->process_path, "/usr/bin/scrivloom");
    EXPECT_EQ(report->process_info->start_time, 1699999000u);
    ASSERT_EQ(report->n_threads, 2u);
    EXPECT_TRUE(report->threads[1]->crashed);
    ASSERT_EQ(report->threads[1]->n_registers, 2u);
    EXPECT_STREQ(report->threads[1]->registers[1]->name, "rsp");
    ASSERT_EQ(report->threads[1]->n_frames, 2u);
    EXPECT_STREQ(report->threads[1]->frames[0]->symbol->name, "_ZN4main3runEv");
    EXPECT_EQ(report->threads[1]->frames[1]->pc, 0x7f0000001000u);
    ASSERT_EQ(report->n_binary_images, 1u);
    EXPECT_EQ(report->binary_images[0]->base_address, 0x400000u);
    EXPECT_EQ(report->binary_images[0]->size, 0x2000u);
    EXPECT_EQ(report->binary_images[0]->uuid.len, 20u);
    ASSERT_EQ(report->signal->mach_exception->n_codes, 2u);
    EXPECT_EQ(report->signal->mach_exception->codes[1], 0xBu);
    EXPECT_EQ(report->custom_data.len, 2u);
    // Freed with the default allocator, matching the nullptr allocator passed to unpack.
    ruderizor__crash_report__free_unpacked(report, nullptr);

    ReporterError error;
    // RUDERizorReport takes the whole file, header included.
    std::unique_ptr<RUDERizorReport> decoded = RUDERizorReport::initWithData(file, &error);
    ASSERT_NE(decoded, nullptr) << error.localizedDescription;
    EXPECT_EQ(RUDERizorReport::uuidString(*decoded->uuid()), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(decoded->images()[0].imageUUID, "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
    EXPECT_EQ(decoded->exceptionInfo()->stackFrames->at(0).instructionPointer, 0x401300u);
    EXPECT_EQ(decoded->signalInfo().code, "SI_TKILL");
}

TEST(ReportFieldPacker, OutputCutAtTheLimitDoesNotDecode) {
    support::TempDir dir;
    int fd = open((dir / "cut").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ruderizor_async_file file;
    // The file is set up with 64 where PackedFile uses 0, and the test expects what follows to be
    // cut at that limit.
    ruderizor_async_file_init(&file, fd, 64);
    ruderizor_report_write_header(&file);
    std::string reason(100, 'r');
    // The body is 6 bytes for "name" (tag, length and four letters) plus 102 for the 100-byte
    // reason, 108 in all. With its two-byte head, this message alone is larger than 64 bytes.
    uint32_t size =
        static_cast<uint32_t>(packString(nullptr, 1, "name") + packString(nullptr, 2, reason.c_str()));
    // The head announces all 108 bytes, so a decoder expects a length the cut file cannot supply.
    ruderizor_writer_pack(&file, 5, PROTOBUF_C_TYPE_MESSAGE, &size);
    packString(&file, 1, "name");
    packString(&file, 2, reason.c_str());
    ruderizor_async_file_close(&file);
    std::string text = support::readFile(dir / "cut");
    ReporterError error;
    EXPECT_EQ(RUDERizorReport::initWithData(Bytes(text.begin(), text.end()), &error), nullptr);
    // The failure must surface with the decoder's generic error message.
    EXPECT_EQ(error.localizedDescription, "An unknown error occured decoding the crash report");
}

}  // namespace
