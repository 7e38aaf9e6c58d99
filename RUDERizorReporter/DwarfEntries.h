/*
 * Reads call-frame entries from a memory object in three steps: read_entry_head decodes an entry's
 * length prefix, ruderizor_async_dwarf_cie_info_init fills a CIE record, and
 * ruderizor_async_dwarf_fde_info_init records an FDE's lengths and its CIE's address. The FDE's
 * address range and instructions come from ruderizor_async_dwarf_fde_info_read_range. That call
 * needs the parsed CIE for its pointer encoding and augmentation flag, so the CIE must be parsed
 * between the two FDE calls. Between those calls the FDE's instruction fields hold where the range
 * begins and where the entry ends. Failures come back as RUDERIZOR_EINVAL, RUDERIZOR_ENOTSUP or
 * the error of a nested reader.
 */
#pragma once

#include <cstdint>

#include "RUDERizorReporter/DwarfEncoding.h"

// Parsing of the two kinds of call-frame entries: CIEs (what a group of
// functions shares) and FDEs (one function's address range and instructions).
// Addresses below are task addresses; the bytes are read from memory objects
// that must cover the entry being parsed.
namespace ruderizor::ZS::async {

struct ruderizor_async_dwarf_cie_info {
    // Address of the contents (after the length field) and the length.
    uint64_t cie_address;
    uint64_t cie_length;
    // The id word read after the length; only 0 or all ones of the offset width are accepted.
    uint64_t cie_id;
    // Accepted values are 1, 3 and 4; address_size and segment_size are read only for version 4
    // and stay zero otherwise.
    uint8_t version;
    uint8_t address_size;
    uint8_t segment_size;
    // Read as an unsigned LEB128, like return_address_register; data_alignment_factor is a signed
    // LEB128.
    uint64_t code_alignment_factor;
    int64_t data_alignment_factor;
    uint64_t return_address_register;
    // The augmentation string starts with 'z'.
    bool has_eh_augmentation;
    // Set together with lsda_encoding when the augmentation has 'L'; the encoding is the next byte
    // of the augmentation data.
    bool has_lsda_encoding;
    uint8_t lsda_encoding;
    // Set by 'P': an encoding byte, then a pointer decoded with it through the gnu_ehptr_reader
    // and widened from T.
    bool has_personality_address;
    uint64_t personality_address;
    // Set by 'R'; pointer_encoding is what read_range uses for the FDE's pc_start.
    bool has_pointer_encoding;
    uint8_t pointer_encoding;
    // 'S': the frame is a signal frame, whose caller's pc is exact.
    bool signal_frame;
    // Runs from the end of the augmentation data (or from after the return register when there is
    // no 'z') to the entry's end.
    uint64_t initial_instructions_address;
    uint64_t initial_instructions_length;
};

struct ruderizor_async_dwarf_fde_info {
    // Address of the contents after the length field, as for the CIE.
    uint64_t fde_address;
    uint64_t fde_length;
    // Computed from the id field: section start plus offset for .debug_frame, contents minus
    // offset for .eh_frame.
    uint64_t cie_address;
    // The half-open range [pc_start, pc_end); filled only by read_range.
    uint64_t pc_start;
    uint64_t pc_end;
    // Before read_range: where the range starts and the entry's end address; afterwards: the
    // instructions and their length.
    uint64_t instructions_address;
    uint64_t instructions_length;
};

// The head of an entry at `address`: its length, where the contents start,
// where the entry ends and the width of its offsets (4, or 8 for the 64-bit
// form). RUDERIZOR_EINVAL when the head lies outside the object or the end
// overflows.
struct dwarf_entry_head {
    uint64_t length;
    uint64_t contents;
    uint64_t end;
    uint8_t offset_width;
};

// Example: a 32-bit length of 0x20 at address A gives contents A+4 and end A+0x24; a first word of
// 0xffffffff means the real length is the next 8 bytes and the contents start at A+12.
inline ruderizor_error_t read_entry_head(const ruderizor_async_mobject* mobj,
                                         const RUderizor_async_byteorder* byteorder, uint64_t address,
                                         dwarf_entry_head* head) {
    uint32_t length32 = 0;
    if (read_value(mobj, byteorder, address, 0, &length32) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    head->offset_width = 4;
    head->contents = address + 4;
    head->length = length32;
    if (length32 == 0xffffffffu) {
        if (read_value(mobj, byteorder, address, 4, &head->length) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_EINVAL;
        }
        head->offset_width = 8;
        head->contents = address + 12;
    }
    // An entry whose end would pass 2^64 is rejected, so later comparisons against end cannot be
    // fooled by wrapping.
    if (__builtin_add_overflow(head->contents, head->length, &head->end)) {
        return RUDERIZOR_EINVAL;
    }
    return RUDERIZOR_ESUCCESS;
}

// Reads a 4- or 8-byte offset at address and widens it to 64 bits; any width other than 8 reads 4
// bytes, and every nested read error becomes RUDERIZOR_EINVAL.
inline ruderizor_error_t read_offset(const ruderizor_async_mobject* mobj,
                                     const RUderizor_async_byteorder* byteorder, uint64_t address,
                                     uint8_t width, uint64_t* value) {
    if (width == 8) {
        return read_value(mobj, byteorder, address, 0, value) == RUDERIZOR_ESUCCESS ? RUDERIZOR_ESUCCESS
                                                                                    : RUDERIZOR_EINVAL;
    }
    uint32_t narrow = 0;
    ruderizor_error_t error = read_value(mobj, byteorder, address, 0, &narrow);
    *value = narrow;
    return error == RUDERIZOR_ESUCCESS ? RUDERIZOR_ESUCCESS : RUDERIZOR_EINVAL;
}

// Parses the CIE whose length field sits at address; T is the pointer width the 'P' personality
// read produces. Fields are read in layout order with cursor advancing past each, and info is
// zeroed first so absent augmentation fields stay false or zero.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_cie_info_init(ruderizor_async_dwarf_cie_info* info,
                                                      const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      const gnu_ehptr_reader<T>* reader, uint64_t address) {
    *info = {};
    dwarf_entry_head head;
    if (read_entry_head(mobj, byteorder, address, &head) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    info->cie_address = head.contents;
    info->cie_length = head.length;
    if (read_offset(mobj, byteorder, head.contents, head.offset_width, &info->cie_id) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    // Both id values pass because the caller decides what counts as a CIE for its section kind;
    // the all-ones value depends on the offset width.
    uint64_t allOnes = head.offset_width == 8 ? ~uint64_t{0} : 0xffffffffu;
    if (info->cie_id != 0 && info->cie_id != allOnes) {
        return RUDERIZOR_EINVAL;
    }
    uint64_t cursor = head.contents + head.offset_width;
    if (read_value(mobj, byteorder, cursor, 0, &info->version) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    if (info->version != 1 && info->version != 3 && info->version != 4) {
        return RUDERIZOR_EINVAL;
    }
    cursor += 1;
    // The augmentation string: empty, or starting with 'z'.
    uint64_t augmentation = cursor;
    uint8_t letter = 0;
    if (read_value(mobj, byteorder, cursor, 0, &letter) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    // An augmentation that is neither empty nor starts with 'z' has no length for its data, so the
    // fields after it cannot be located.
    if (letter != 0 && letter != 'z') {
        return RUDERIZOR_ENOTSUP;
    }
    // Scans to the string's terminating zero, never reading at or past the entry's end.
    while (letter != 0) {
        cursor += 1;
        if (cursor >= head.end || read_value(mobj, byteorder, cursor, 0, &letter) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_EINVAL;
        }
    }
    cursor += 1;
    if (info->version == 4) {
        if (read_value(mobj, byteorder, cursor, 0, &info->address_size) != RUDERIZOR_ESUCCESS ||
            read_value(mobj, byteorder, cursor, 1, &info->segment_size) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_EINVAL;
        }
        cursor += 2;
    }
    uint64_t size = 0;
    ruderizor_error_t error =
        ruderizor_async_dwarf_read_uleb128(mobj, cursor, 0, &info->code_alignment_factor, &size);
    if (error != RUDERIZOR_ESUCCESS)
        return error;
    cursor += size;
    error = ruderizor_async_dwarf_read_sleb128(mobj, cursor, 0, &info->data_alignment_factor, &size);
    if (error != RUDERIZOR_ESUCCESS)
        return error;
    cursor += size;
    error = ruderizor_async_dwarf_read_uleb128(mobj, cursor, 0, &info->return_address_register, &size);
    if (error != RUDERIZOR_ESUCCESS)
        return error;
    cursor += size;

    // The first letter is reread from the saved address because letter now holds the terminator.
    uint8_t first = 0;
    read_value(mobj, byteorder, augmentation, 0, &first);
    if (first == 'z') {
        info->has_eh_augmentation = true;
        uint64_t dataLength = 0;
        error = ruderizor_async_dwarf_read_uleb128(mobj, cursor, 0, &dataLength, &size);
        if (error != RUDERIZOR_ESUCCESS)
            return error;
        cursor += size;
        // Example: a data length of 3 puts dataEnd 3 bytes after the length field, whatever the
        // letters consume.
        uint64_t dataEnd = cursor + dataLength;
        uint64_t data = cursor;
        // Letters after 'z' in order; the first unknown one ends the scan, its
        // data being covered by the length.
        for (uint64_t at = augmentation + 1;; ++at) {
            if (read_value(mobj, byteorder, at, 0, &letter) != RUDERIZOR_ESUCCESS)
                return RUDERIZOR_EINVAL;
            if (letter == 'L') {
                if (read_value(mobj, byteorder, data, 0, &info->lsda_encoding) != RUDERIZOR_ESUCCESS)
                    return RUDERIZOR_EINVAL;
                info->has_lsda_encoding = true;
                data += 1;
            } else if (letter == 'P') {
                uint8_t encoding = 0;
                if (read_value(mobj, byteorder, data, 0, &encoding) != RUDERIZOR_ESUCCESS)
                    return RUDERIZOR_EINVAL;
                data += 1;
                T personality = 0;
                error = reader->read(mobj, data, 0, encoding, &personality, &size);
                if (error != RUDERIZOR_ESUCCESS)
                    return error;
                info->personality_address = personality;
                info->has_personality_address = true;
                data += size;
            } else if (letter == 'R') {
                if (read_value(mobj, byteorder, data, 0, &info->pointer_encoding) != RUDERIZOR_ESUCCESS)
                    return RUDERIZOR_EINVAL;
                info->has_pointer_encoding = true;
                data += 1;
            } else if (letter == 'S') {
                info->signal_frame = true;
            } else {
                break;
            }
        }
        // Skipping by the declared length rather than by data keeps the instruction start right
        // even when the scan stopped on an unknown letter.
        cursor = dataEnd;
    }
    // A cursor past the end means the fields overran the entry; exactly at the end leaves empty
    // initial instructions.
    if (cursor > head.end) {
        return RUDERIZOR_EINVAL;
    }
    info->initial_instructions_address = cursor;
    info->initial_instructions_length = head.end - cursor;
    return RUDERIZOR_ESUCCESS;
}

// The FDE's head: lengths, where its CIE lies (`section` is the section's
// start, which .debug_frame offsets count from). The range and the
// instructions need the CIE: ruderizor_async_dwarf_fde_info_read_range.
inline ruderizor_error_t ruderizor_async_dwarf_fde_info_init(ruderizor_async_dwarf_fde_info* info,
                                                             const ruderizor_async_mobject* mobj,
                                                             const RUderizor_async_byteorder* byteorder,
                                                             uint64_t address, bool debug_frame,
                                                             uint64_t section) {
    *info = {};
    dwarf_entry_head head;
    if (read_entry_head(mobj, byteorder, address, &head) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    info->fde_address = head.contents;
    info->fde_length = head.length;
    // For .eh_frame this counts backward from the field itself: contents 0x1000 and pointer 0x40
    // give a CIE at 0xfc0.
    uint64_t pointer = 0;
    if (read_offset(mobj, byteorder, head.contents, head.offset_width, &pointer) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    if (debug_frame) {
        if (__builtin_add_overflow(section, pointer, &info->cie_address)) {
            return RUDERIZOR_EINVAL;
        }
    } else if (__builtin_sub_overflow(head.contents, pointer, &info->cie_address)) {
        return RUDERIZOR_EINVAL;
    }
    // Where the range starts, kept in the instructions fields until it is read.
    info->instructions_address = head.contents + head.offset_width;
    // The entry's end address rather than a length, until read_range converts it.
    info->instructions_length = head.end;
    return RUDERIZOR_ESUCCESS;
}

// Completes an FDE from ruderizor_async_dwarf_fde_info_init using its CIE. It reads pc_start with
// the CIE's 'R' encoding (absolute when absent), then the range, and skips the FDE's augmentation
// data when the CIE has 'z'. Finally it turns the saved end address into the instruction length.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_fde_info_read_range(ruderizor_async_dwarf_fde_info* info,
                                                            const ruderizor_async_mobject* mobj,
                                                            const RUderizor_async_byteorder* byteorder,
                                                            const ruderizor_async_dwarf_cie_info* cie) {
    uint64_t cursor = info->instructions_address;
    uint64_t end = info->instructions_length;
    uint8_t encoding = (cie->has_eh_augmentation && cie->has_pointer_encoding) ? cie->pointer_encoding
                                                                               : uint8_t{DW_EH_PE_absptr};
    gnu_ehptr_reader<T> reader(byteorder);
    T start = 0;
    T range = 0;
    uint64_t size = 0;
    ruderizor_error_t error = reader.read(mobj, cursor, 0, encoding, &start, &size);
    if (error != RUDERIZOR_ESUCCESS)
        return error;
    cursor += size;
    // The range is a plain length, so only the low four bits, the value format, are kept.
    error = reader.read(mobj, cursor, 0, encoding & 0x0f, &range, &size);
    if (error != RUDERIZOR_ESUCCESS)
        return error;
    cursor += size;
    T pcEnd = 0;
    // pc_end is computed in T, so a range that wraps the pointer width is rejected; start
    // 0xfffffff0 with range 0x20 fails when T is uint32_t.
    if (__builtin_add_overflow(start, range, &pcEnd)) {
        return RUDERIZOR_EINVAL;
    }
    info->pc_start = start;
    info->pc_end = pcEnd;
    if (cie->has_eh_augmentation) {
        uint64_t dataLength = 0;
        error = ruderizor_async_dwarf_read_uleb128(mobj, cursor, 0, &dataLength, &size);
        if (error != RUDERIZOR_ESUCCESS)
            return error;
        cursor += size + dataLength;
    }
    if (cursor > end) {
        return RUDERIZOR_EINVAL;
    }
    info->instructions_address = cursor;
    info->instructions_length = end - cursor;
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor::ZS::async
