#pragma once

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/AsyncByteOrder.h"
#include "RUDERizorReporter/AsyncTask.h"

namespace ruderizor {

// The longest build-id the record keeps (GNU tools write 20 bytes; other
// linkers up to 32).
inline constexpr size_t kMaxBuildIdLength = 64;

// One loaded ELF object as the crash-time code sees it. Built from the
// object's program headers through checked reads, so it is safe both when the
// reporter is enabled and at crash time; nothing in it points into the image
// except addresses that are only ever read through checked copies.
struct ruderizor_async_elf_image {
    ruderizor_task_t task;
    // The path the loader gave (not owned: the image list keeps the storage).
    const char* name;
    // Where the ELF header lies.
    uint64_t header_address;
    // Load bias: what the loader added to every virtual address of the file.
    int64_t slide;
    // From the header to the end of the last executable PT_LOAD segment: the
    // extent address lookups and the report use.
    uint64_t size;
    // The whole GNU build-id note; length 0 when the image has none.
    uint8_t build_id[kMaxBuildIdLength];
    uint32_t build_id_length;
    uint16_t machine;
    bool is64;
    const RUderizor_async_byteorder* byteorder;
    // The CPU as the report records it; 0 when e_machine is not one we name.
    int32_t cpu_type;
    int32_t cpu_subtype;
    // .eh_frame_hdr (PT_GNU_EH_FRAME) and what it says: where .eh_frame starts,
    // the end of the segment holding it (its bound), and the sorted search
    // table. All 0 when the image has no PT_GNU_EH_FRAME.
    uint64_t eh_frame_hdr;
    uint64_t eh_frame_hdr_size;
    uint64_t eh_frame;
    uint64_t eh_frame_end;
    uint64_t search_table;
    uint64_t search_table_count;
    // Dynamic symbols (PT_DYNAMIC); symbol_count 0 when there are none.
    uint64_t symtab;
    uint64_t strtab;
    uint64_t strtab_size;
    uint64_t symbol_count;
    // Kept by the image list: its last check against the loader's chain that
    // found this image there (0: none).
    uint32_t loader_pass;
};

// Fills `image` from the program headers at `phdr` (`phnum` entries) of an
// object loaded with bias `slide`. RUDERIZOR_EINVALID_DATA when there is no
// ELF header at the first PT_LOAD segment, RUDERIZOR_ENOTSUP for a 32-bit or
// big-endian object, RUDERIZOR_EINVAL for headers that contradict each other,
// a read error when the headers cannot be read. Async-signal-safe.
ruderizor_error_t ruderizor_async_elf_image_init(ruderizor_async_elf_image* image, ruderizor_task_t task,
                                                 const char* name, int64_t slide, uint64_t phdr,
                                                 uint32_t phnum);

// header_address <= address < header_address + size.
bool ruderizor_async_elf_image_contains_address(const ruderizor_async_elf_image* image, uint64_t address);

// Receives the symbol that contains an address: its start and its name.
using ruderizor_symbol_callback = void (*)(uint64_t start, const char* name, void* context);

// Symbol lookup strategies (bit flags of the reporter's configuration).
inline constexpr uint32_t kSymbolStrategySymbolTable = 1;
inline constexpr uint32_t kSymbolStrategyObjectRuntime = 2;

// The dynamic symbol with the greatest start not above `address` that holds
// it (a symbol of size 0 holds everything from its start on): 0 and the
// callback called, or RUDERIZOR_ENOTFOUND.
ruderizor_error_t ruderizor_async_elf_image_find_symbol_by_pc(const ruderizor_async_elf_image* image,
                                                              uint64_t address,
                                                              ruderizor_symbol_callback callback,
                                                              void* context);

// The best symbol for `address` under `strategy`. There is no object runtime
// on this platform, so its lookup always answers RUDERIZOR_ENOTFOUND; with no
// lookup finding anything the result is RUDERIZOR_ENOTFOUND.
ruderizor_error_t ruderizor_async_find_symbol(const ruderizor_async_elf_image* image, uint32_t strategy,
                                              uint64_t address, ruderizor_symbol_callback callback,
                                              void* context);

}  // namespace ruderizor
