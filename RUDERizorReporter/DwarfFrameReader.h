#pragma once

#include <cstdint>

#include "RUDERizorReporter/DwarfApplyState.h"
#include "RUDERizorReporter/DwarfCfaProgram.h"
#include "RUDERizorReporter/DwarfEntries.h"
#include "RUDERizorReporter/FrameCursor.h"
#include "RUDERizorReporter/ImageList.h"

namespace ruderizor {

// The DWARF frame reader of the cursor: finds the FDE of the program counter
// through the image's .eh_frame_hdr table (a linear walk of .eh_frame without
// one), runs its CIE's and its own instructions and applies the rules. Caller
// frames are looked up at their return address - 1, so that a call ending a
// function (to something that never returns) does not pick the next
// function's rules; the first frame and the callers of signal frames use the
// pc itself. Every failure answers an error, so the cursor tries the frame
// pointer next.
ruderizor_frame_error_t ruderizor_async_frame_read_dwarf(ruderizor_task_t task,
                                                         ruderizor_async_image_list* image_list,
                                                         const ruderizor_async_thread_state* current,
                                                         const ruderizor_async_thread_state* previous,
                                                         ruderizor_async_thread_state* next);

}  // namespace ruderizor

namespace ruderizor::ZS::async {

// One call-frame section: .eh_frame, or .debug_frame (whose CIE ids and CIE
// pointers count differently). `section_end` bounds every walk.
struct ruderizor_async_dwarf_frame_reader {
    ruderizor_task_t task;
    uint64_t section;
    uint64_t section_end;
    const RUderizor_async_byteorder* byteorder;
    bool is64;
    bool debug_frame;
};

ruderizor_error_t ruderizor_async_dwarf_frame_reader_init(ruderizor_async_dwarf_frame_reader* reader,
                                                          ruderizor_task_t task, uint64_t section,
                                                          uint64_t size,
                                                          const RUderizor_async_byteorder* byteorder,
                                                          bool is64, bool debug_frame);

// A parsed FDE and its CIE, with the checked copies their instructions are
// read from (one object when both lie in the same copy).
struct dwarf_located_fde {
    ruderizor_async_dwarf_fde_info fde;
    ruderizor_async_dwarf_cie_info cie;
    ruderizor_async_mobject fde_object;
    ruderizor_async_mobject cie_object;
    bool shared_object;
};

void dwarf_located_fde_free(dwarf_located_fde* located);

// Walks the section from `start_offset` to the first FDE covering `pc`.
// RUDERIZOR_ENOTFOUND when none does (or a zero terminator is reached);
// RUDERIZOR_EINVAL for an empty section or entries running past it; a parse
// error of an FDE ends the walk with that error.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_frame_reader_find_fde(
    const ruderizor_async_dwarf_frame_reader* reader, uint64_t start_offset, uint64_t pc,
    dwarf_located_fde* located);

// Parses the FDE at `fde_address` (found through a search table) and its CIE.
// RUDERIZOR_ENOTFOUND when the FDE does not cover `pc`.
template <typename T>
ruderizor_error_t ruderizor_async_dwarf_frame_reader_load_fde(
    const ruderizor_async_dwarf_frame_reader* reader, uint64_t fde_address, uint64_t pc,
    dwarf_located_fde* located);

// Runs the CIE's and the FDE's instructions up to `pc` and applies the result
// to `current`.
template <typename T, typename S>
ruderizor_error_t ruderizor_async_dwarf_unwind(const ruderizor_async_dwarf_frame_reader* reader,
                                               const dwarf_located_fde* located, uint64_t pc,
                                               const ruderizor_async_thread_state* current,
                                               ruderizor_async_thread_state* next);

}  // namespace ruderizor::ZS::async
