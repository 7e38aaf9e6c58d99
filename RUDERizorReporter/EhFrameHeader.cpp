/*
 * Parses .eh_frame_hdr through checked task reads and binary-searches its table, so the DWARF
 * frame reader can reach an FDE without walking .eh_frame. The read step fills the info with the
 * .eh_frame address. It adds the table's address and count only when the count and table use the
 * expected encodings and fit inside the header's size. The search step needs the header's own
 * address as well, since each table entry holds two 4-byte offsets measured from it. A header with
 * no usable table still reads successfully but leaves count 0, so a search then answers
 * RUDERIZOR_ENOTFOUND.
 */
#include "RUDERizorReporter/EhFrameHeader.h"

namespace ruderizor {
namespace {

// Pointer encodings (DW_EH_PE_*) the header is written in by every linker
// we know: pc-relative or absolute for .eh_frame's address, a 4-byte count,
// and 4-byte offsets from the header's start in the table.
constexpr uint8_t kPcRelSData4 = 0x1b;
constexpr uint8_t kDataRelSData4 = 0x3b;
constexpr uint8_t kUData4 = 0x03;
constexpr uint8_t kAbsPtr = 0x00;

// Sign-extends the 4-byte value, so a negative offset subtracts when it is later added to an
// unsigned 64-bit base.
ruderizor_error_t readSigned32(ruderizor_task_t task, uint64_t address, int64_t* value) {
    int32_t raw = 0;
    ruderizor_error_t error = ruderizor_async_task_memcpy(task, address, 0, &raw, sizeof(raw));
    *value = raw;
    return error;
}

}  // namespace

ruderizor_error_t ruderizor_eh_frame_hdr_read(ruderizor_task_t task, uint64_t address, uint64_t size,
                                              ruderizor_eh_frame_hdr_info* info) {
    *info = {};
    uint8_t head[4] = {};
    // The 4 encoding bytes plus one 4-byte field after them is the smallest size accepted here.
    if (size < sizeof(head) + 4) {
        return RUDERIZOR_EINVALID_DATA;
    }
    ruderizor_error_t error = ruderizor_async_task_memcpy(task, address, 0, head, sizeof(head));
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    uint8_t version = head[0];
    uint8_t framePointerEncoding = head[1];
    uint8_t countEncoding = head[2];
    uint8_t tableEncoding = head[3];
    if (version != 1) {
        return RUDERIZOR_EINVALID_DATA;
    }
    uint64_t cursor = address + 4;
    if (framePointerEncoding == kPcRelSData4) {
        int64_t offset = 0;
        if ((error = readSigned32(task, cursor, &offset)) != RUDERIZOR_ESUCCESS) {
            return error;
        }
        // The pc-relative offset counts from the field's own address, so it is added before cursor
        // moves past the field; a field at 0x1004 holding -0x40 puts .eh_frame at 0xfc4.
        info->eh_frame = cursor + static_cast<uint64_t>(offset);
        cursor += 4;
    } else if (framePointerEncoding == kAbsPtr) {
        if ((error = ruderizor_async_task_memcpy(task, cursor, 0, &info->eh_frame, 8)) !=
            RUDERIZOR_ESUCCESS) {
            return error;
        }
        cursor += 8;
    } else {
        return RUDERIZOR_EINVALID_DATA;
    }
    // Without a table in the usual encoding the frame reader walks .eh_frame
    // from its start instead.
    if (countEncoding != kUData4 || tableEncoding != kDataRelSData4 || cursor + 4 > address + size) {
        return RUDERIZOR_ESUCCESS;
    }
    uint32_t count = 0;
    if ((error = ruderizor_async_task_memcpy(task, cursor, 0, &count, sizeof(count))) != RUDERIZOR_ESUCCESS) {
        return error;
    }
    cursor += 4;
    // Each entry is 8 bytes (two 4-byte offsets); a table reaching past address + size is ignored
    // entirely rather than partly read.
    if (count == 0 || cursor + uint64_t{count} * 8 > address + size) {
        return RUDERIZOR_ESUCCESS;
    }
    info->table = cursor;
    info->count = count;
    return RUDERIZOR_ESUCCESS;
}

ruderizor_error_t ruderizor_eh_frame_hdr_search(ruderizor_task_t task, uint64_t hdr_address,
                                                const ruderizor_eh_frame_hdr_info* info, uint64_t pc,
                                                uint64_t* fde_address) {
    if (info->count == 0) {
        return RUDERIZOR_ENOTFOUND;
    }
    uint64_t low = 0;
    uint64_t high = info->count;
    // Invariant: entries before `low` start at or below pc, entries from
    // `high` on start above it.
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        int64_t start = 0;
        ruderizor_error_t error = readSigned32(task, info->table + middle * 8, &start);
        if (error != RUDERIZOR_ESUCCESS) {
            return error;
        }
        if (hdr_address + static_cast<uint64_t>(start) <= pc) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The answer is entry low - 1. With entry starts 0x100 and 0x200 and pc 0x1f0, the loop ends
    // with low 1 and picks the first entry; pc 0xff ends with low 0 and lands here.
    if (low == 0) {
        return RUDERIZOR_ENOTFOUND;
    }
    int64_t fde = 0;
    ruderizor_error_t error = readSigned32(task, info->table + (low - 1) * 8 + 4, &fde);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    *fde_address = hdr_address + static_cast<uint64_t>(fde);
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor
