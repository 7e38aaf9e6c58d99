/*
 * Finds the FDE covering a pc in a task's .eh_frame or .debug_frame section and unwinds one frame
 * with it. A reader records the section bounds and flags. find_fde maps the whole section and
 * walks entries, while load_fde maps one FDE and its CIE through mapEntry. Both hand off to
 * parseWithCie, which parses the CIE, completes the FDE and checks the pc against its range;
 * dwarf_located_fde_free releases the mappings. ruderizor_async_frame_read_dwarf ties these
 * together for 64-bit images, preferring the search table over a linear scan.
 */
#include "RUDERizorReporter/DwarfFrameReader.h"

#include <cstring>

#include "RUDERizorReporter/EhFrameHeader.h"

namespace ruderizor::ZS::async {
namespace {

// In .debug_frame a CIE's id is all ones of the offset width; in .eh_frame it is 0, and any other
// value is an FDE's CIE pointer.
bool isCie(const ruderizor_async_dwarf_frame_reader* reader, uint64_t id, uint8_t width) {
    if (reader->debug_frame) {
        return id == (width == 8 ? ~uint64_t{0} : 0xffffffffu);
    }
    return id == 0;
}

// Copies the whole entry at `address`, bounded by the section.
ruderizor_error_t mapEntry(const ruderizor_async_dwarf_frame_reader* reader, uint64_t address,
                           ruderizor_async_mobject* object) {
    // The start must lie in [section, section_end).
    if (address < reader->section || address >= reader->section_end) {
        return RUDERIZOR_EINVAL;
    }
    uint32_t length32 = 0;
    ruderizor_error_t error = ruderizor_async_task_memcpy(reader->task, address, 0, &length32, 4);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    // total includes the length field itself: 4 bytes, or 12 for the 64-bit form.
    uint64_t total = uint64_t{length32} + 4;
    if (length32 == 0xffffffffu) {
        uint64_t length64 = 0;
        if ((error = ruderizor_async_task_memcpy(reader->task, address, 4, &length64, 8)) !=
            RUDERIZOR_ESUCCESS) {
            return error;
        }
        if (__builtin_add_overflow(length64, uint64_t{12}, &total)) {
            return RUDERIZOR_EINVAL;
        }
    }
    // address is below section_end, so the subtraction cannot underflow; an entry totalling 0x30
    // bytes that starts 0x20 bytes before section_end is rejected.
    if (total > reader->section_end - address) {
        return RUDERIZOR_EINVAL;
    }
    return ruderizor_async_mobject_init(object, reader->task, address, total, true);
}

// With a shared object the CIE is read from the section mapping, otherwise from its own. ENOTFOUND
// means the FDE parsed but pc lies outside [pc_start, pc_end), which find_fde treats as a reason
// to keep scanning.
template <typename T>
ruderizor_error_t parseWithCie(const ruderizor_async_dwarf_frame_reader* reader, uint64_t pc,
                               dwarf_located_fde* located) {
    gnu_ehptr_reader<T> pointers(reader->byteorder);
    const ruderizor_async_mobject* cieObject =
        located->shared_object ? &located->fde_object : &located->cie_object;
    ruderizor_error_t error = ruderizor_async_dwarf_cie_info_init<T>(
        &located->cie, cieObject, reader->byteorder, &pointers, located->fde.cie_address);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    error = ruderizor_async_dwarf_fde_info_read_range<T>(&located->fde, &located->fde_object,
                                                         reader->byteorder, &located->cie);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    return (pc >= located->fde.pc_start && pc < located->fde.pc_end) ? RUDERIZOR_ESUCCESS
                                                                     : RUDERIZOR_ENOTFOUND;
}

}  // namespace

// Only stores its arguments; section + size must not wrap.
ruderizor_error_t ruderizor_async_dwarf_frame_reader_init(ruderizor_async_dwarf_frame_reader* reader,
                                                          ruderizor_task_t task, uint64_t section,
                                                          uint64_t size,
                                                          const RUderizor_async_byteorder* byteorder,
                                                          bool is64, bool debug_frame) {
    reader->task = task;
    reader->section = section;
    if (__builtin_add_overflow(section, size, &reader->section_end)) {
        return RUDERIZOR_EINVAL;
    }
    reader->byteorder = byteorder;
    reader->is64 = is64;
    reader->debug_frame = debug_frame;
    return RUDERIZOR_ESUCCESS;
}

// cie_object is freed only when it was mapped separately; with a shared object only fde_object was
// mapped.
void dwarf_located_fde_free(dwarf_located_fde* located) {
    ruderizor_async_mobject_free(&located->fde_object);
    if (!located->shared_object) {
        ruderizor_async_mobject_free(&located->cie_object);
    }
}

// Linear scan from start_offset: CIEs are skipped and each FDE is parsed with its CIE until one
// covers pc.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_frame_reader_find_fde(
    const ruderizor_async_dwarf_frame_reader* reader, uint64_t start_offset, uint64_t pc,
    dwarf_located_fde* located) {
    memset(located, 0, sizeof(*located));
    uint64_t size = reader->section_end - reader->section;
    if (size == 0 || start_offset >= size) {
        return RUDERIZOR_EINVAL;
    }
    ruderizor_error_t error =
        ruderizor_async_mobject_init(&located->fde_object, reader->task, reader->section, size, false);
    if (error != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_EINVAL;
    }
    located->shared_object = true;
    const ruderizor_async_mobject* section = &located->fde_object;
    uint64_t entry = reader->section + start_offset;
    // The loop bound comes from the mapped object's length.
    uint64_t end = reader->section + section->length;
    while (entry < end) {
        dwarf_entry_head head;
        if ((error = read_entry_head(section, reader->byteorder, entry, &head)) != RUDERIZOR_ESUCCESS) {
            break;
        }
        // A zero length is a terminator and ends the search as not found.
        if (head.length == 0) {
            error = RUDERIZOR_ENOTFOUND;
            break;
        }
        uint64_t id = 0;
        if ((error = read_offset(section, reader->byteorder, head.contents, head.offset_width, &id)) !=
            RUDERIZOR_ESUCCESS) {
            break;
        }
        if (!isCie(reader, id, head.offset_width)) {
            error = ruderizor_async_dwarf_fde_info_init(&located->fde, section, reader->byteorder, entry,
                                                        reader->debug_frame, reader->section);
            if (error == RUDERIZOR_ESUCCESS) {
                error = parseWithCie<T>(reader, pc, located);
            }
            if (error == RUDERIZOR_ESUCCESS) {
                return RUDERIZOR_ESUCCESS;
            }
            // Errors other than an out-of-range pc stop the scan and are returned.
            if (error != RUDERIZOR_ENOTFOUND) {
                break;
            }
        }
        // Moves to the entry's end whether it was a CIE or a non-matching FDE; resetting error
        // makes a scan that runs off the end report ENOTFOUND.
        entry = head.end;
        error = RUDERIZOR_ENOTFOUND;
    }
    dwarf_located_fde_free(located);
    return error;
}

// Used when the FDE address is already known; only the FDE and its CIE are mapped, each bounded by
// the section.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_frame_reader_load_fde(
    const ruderizor_async_dwarf_frame_reader* reader, uint64_t fde_address, uint64_t pc,
    dwarf_located_fde* located) {
    memset(located, 0, sizeof(*located));
    ruderizor_error_t error = mapEntry(reader, fde_address, &located->fde_object);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    error = ruderizor_async_dwarf_fde_info_init(&located->fde, &located->fde_object, reader->byteorder,
                                                fde_address, reader->debug_frame, reader->section);
    if (error == RUDERIZOR_ESUCCESS) {
        // The CIE is mapped from the address the FDE's pointer gave; if that fails only fde_object
        // exists to free.
        error = mapEntry(reader, located->fde.cie_address, &located->cie_object);
        if (error == RUDERIZOR_ESUCCESS) {
            error = parseWithCie<T>(reader, pc, located);
        } else {
            ruderizor_async_mobject_free(&located->fde_object);
            return error;
        }
    }
    if (error != RUDERIZOR_ESUCCESS) {
        dwarf_located_fde_free(located);
    }
    return error;
}

// Runs the CIE's initial instructions, then the FDE's instructions, on the same state, then
// apply_state builds next from current. The order matters because both programs update that one
// state.
template <typename T, typename S>
ruderizor_error_t ruderizor_async_dwarf_unwind(const ruderizor_async_dwarf_frame_reader* reader,
                                               const dwarf_located_fde* located, uint64_t pc,
                                               const ruderizor_async_thread_state* current,
                                               ruderizor_async_thread_state* next) {
    gnu_ehptr_reader<T> pointers(reader->byteorder);
    const ruderizor_async_mobject* cieObject =
        located->shared_object ? &located->fde_object : &located->cie_object;
    dwarf_cfa_state<T, S> state;
    ruderizor_error_t error = eval_program<T, S>(
        cieObject, pc, located->fde.pc_start, &located->cie, &pointers, reader->byteorder,
        located->cie.initial_instructions_address, located->cie.initial_instructions_length, &state);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    error = eval_program<T, S>(&located->fde_object, pc, located->fde.pc_start, &located->cie, &pointers,
                               reader->byteorder, located->fde.instructions_address,
                               located->fde.instructions_length, &state);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    error = apply_state<T, S>(reader->task, &located->cie, &state, current, reader->byteorder, next);
    if (error == RUDERIZOR_ESUCCESS) {
        // A signal-frame CIE marks next's pc as exact, so the next call of
        // ruderizor_async_frame_read_dwarf looks it up without subtracting one.
        next->exact_pc = located->cie.signal_frame;
    }
    return error;
}

// Explicit instantiations for 32- and 64-bit pointer widths, since the templates are defined only
// in this file.
template ruderizor_error_t ruderizor_async_dwarf_frame_reader_find_fde<uint32_t>(
    const ruderizor_async_dwarf_frame_reader*, uint64_t, uint64_t, dwarf_located_fde*);
template ruderizor_error_t ruderizor_async_dwarf_frame_reader_find_fde<uint64_t>(
    const ruderizor_async_dwarf_frame_reader*, uint64_t, uint64_t, dwarf_located_fde*);
template ruderizor_error_t ruderizor_async_dwarf_frame_reader_load_fde<uint32_t>(
    const ruderizor_async_dwarf_frame_reader*, uint64_t, uint64_t, dwarf_located_fde*);
template ruderizor_error_t ruderizor_async_dwarf_frame_reader_load_fde<uint64_t>(
    const ruderizor_async_dwarf_frame_reader*, uint64_t, uint64_t, dwarf_located_fde*);
template ruderizor_error_t ruderizor_async_dwarf_unwind<uint32_t, int32_t>(
    const ruderizor_async_dwarf_frame_reader*, const dwarf_located_fde*, uint64_t,
    const ruderizor_async_thread_state*, ruderizor_async_thread_state*);
template ruderizor_error_t ruderizor_async_dwarf_unwind<uint64_t, int64_t>(
    const ruderizor_async_dwarf_frame_reader*, const dwarf_located_fde*, uint64_t,
    const ruderizor_async_thread_state*, ruderizor_async_thread_state*);

}  // namespace ruderizor::ZS::async

namespace ruderizor {

ruderizor_frame_error_t ruderizor_async_frame_read_dwarf(ruderizor_task_t task,
                                                         ruderizor_async_image_list* image_list,
                                                         const ruderizor_async_thread_state* current,
                                                         const ruderizor_async_thread_state* previous,
                                                         ruderizor_async_thread_state* next) {
    using namespace ZS::async;
    // Register 0 of the thread state is read as the pc.
    if (!ruderizor_async_thread_state_has_reg(current, 0)) {
        return RUDERIZOR_FRAME_BAD_FRAME;
    }
    uint64_t pc = ruderizor_async_thread_state_read_reg(current, 0);
    if (pc == 0) {
        return RUDERIZOR_FRAME_NOT_SUPPORTED;
    }
    // For a caller frame the pc is a return address, and pc - 1 keeps the lookup inside the
    // calling function; the first frame and exact-pc frames use pc as is. Example: return address
    // 0x1000 is looked up as 0xfff.
    uint64_t lookup = (previous != nullptr && !current->exact_pc) ? pc - 1 : pc;

    // The image list is marked as being read for the whole lookup and cleared on every path before
    // returning.
    ruderizor_async_image_list_set_reading(image_list, true);
    const ruderizor_async_elf_image* image = ruderizor_async_image_list_find(image_list, lookup);
    ruderizor_frame_error_t result = RUDERIZOR_FRAME_OK;
    if (image == nullptr) {
        result = RUDERIZOR_FRAME_NOT_SUPPORTED;
    } else if (image->eh_frame == 0 || !image->is64) {
        result = RUDERIZOR_FRAME_NO_FRAME;
    } else {
        ruderizor_async_dwarf_frame_reader reader;
        dwarf_located_fde located;
        // The reader is set for 64-bit pointers and .eh_frame rather than .debug_frame.
        ruderizor_error_t error = ruderizor_async_dwarf_frame_reader_init(
            &reader, task, image->eh_frame, image->eh_frame_end - image->eh_frame, image->byteorder, true,
            false);
        if (error != RUDERIZOR_ESUCCESS) {
            result = RUDERIZOR_FRAME_INVALID_ARG;
        } else {
            uint64_t fdeAddress = 0;
            // With a search table the FDE address comes from the .eh_frame_hdr search; otherwise
            // the section is scanned from its start.
            if (image->search_table_count > 0) {
                ruderizor_eh_frame_hdr_info hdr{image->eh_frame, image->search_table,
                                                image->search_table_count};
                error = ruderizor_eh_frame_hdr_search(task, image->eh_frame_hdr, &hdr, lookup, &fdeAddress);
                if (error == RUDERIZOR_ESUCCESS) {
                    error = ruderizor_async_dwarf_frame_reader_load_fde<uint64_t>(&reader, fdeAddress, lookup,
                                                                                  &located);
                }
            } else {
                error = ruderizor_async_dwarf_frame_reader_find_fde<uint64_t>(&reader, 0, lookup, &located);
            }
            // Lookup failures map to NOT_SUPPORTED, while unwind failures below map to NO_FRAME.
            if (error != RUDERIZOR_ESUCCESS) {
                result = RUDERIZOR_FRAME_NOT_SUPPORTED;
            } else {
                error =
                    ruderizor_async_dwarf_unwind<uint64_t, int64_t>(&reader, &located, lookup, current, next);
                result = error == RUDERIZOR_ESUCCESS ? RUDERIZOR_FRAME_OK : RUDERIZOR_FRAME_NO_FRAME;
                // Freed here only after a successful lookup, because find_fde and load_fde release
                // their mappings themselves on failure.
                dwarf_located_fde_free(&located);
            }
        }
    }
    ruderizor_async_image_list_set_reading(image_list, false);
    return result;
}

}  // namespace ruderizor
