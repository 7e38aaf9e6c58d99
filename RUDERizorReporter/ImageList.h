#pragma once

#include <atomic>
#include <cstdint>

#include "RUDERizorReporter/AsyncList.h"
#include "RUDERizorReporter/ElfImage.h"

namespace ruderizor {

// The loaded images as crash-time code sees them, read without asking the
// loader (which is not safe inside a signal handler). glibc tells nobody when
// an image comes or goes, so the list is filled from dl_iterate_phdr when the
// reporter is enabled and synced again whenever glibc's load and unload
// counters have moved. At crash time the writer checks the list against the
// loader's own chain (_r_debug): what the chain holds beyond the list goes
// into records reserved beforehand, and what it no longer holds is left out.
struct ruderizor_async_image_list {
    static constexpr uint32_t kReserveCount = 64;
    static constexpr uint32_t kReserveNameLength = 1024;

    ruderizor_task_t task;
    ruderizor_async_list<ruderizor_async_elf_image*> images;
    // glibc's dlpi_adds and dlpi_subs at the last sync.
    unsigned long long adds;
    unsigned long long subs;
    // Records for images found only at crash time, with room for their names.
    ruderizor_async_elf_image* reserve;
    char (*reserve_names)[kReserveNameLength];
    std::atomic<uint32_t> reserve_used;
    // How many checks against the loader's chain have run, and the one whose
    // findings walks follow (0: none since the last sync that changed the list).
    uint32_t loader_passes;
    std::atomic<uint32_t> checked_pass;
};

// Where an iteration stands: a node of the list, then the reserve.
struct ruderizor_async_image_cursor {
    ruderizor_async_list<ruderizor_async_elf_image*>::node* node;
    uint32_t reserve_index;
    bool in_reserve;
};

// The process-wide list (empty until the reporter syncs it).
ruderizor_async_image_list* ruderizor_shared_image_list();

// Prepares an empty list and its crash-time reserve.
void ruderizor_async_image_list_init(ruderizor_async_image_list* list, ruderizor_task_t task);
// Brings the list in step with the loader when its counters moved: new
// images are added, unloaded ones removed. Not async-signal-safe.
void ruderizor_async_image_list_sync(ruderizor_async_image_list* list);
// Adds one image from its program headers; false when they cannot be read.
bool ruderizor_async_image_list_append(ruderizor_async_image_list* list, const char* name, int64_t slide,
                                       uint64_t phdr, uint32_t phnum);
// Removes the image whose header lies at `header_address`; its record stays
// allocated for any reader still holding it. Unknown addresses change nothing.
void ruderizor_async_image_list_remove(ruderizor_async_image_list* list, uint64_t header_address);
// Checks the list against the loader's chain. A record counts as loaded when
// an entry has its load bias and its name (the entry without a name, the main
// program, matches by load bias alone); an entry no record matches is added
// from the reserve, even where an unloaded image's record has its load bias.
// Once the chain was read to its end, walks and lookups leave out the records
// no entry matched, until the next sync that changes the list.
// Async-signal-safe; answers how many images were added.
uint32_t ruderizor_async_image_list_add_loader_images(ruderizor_async_image_list* list);

// Readers raise the reading count around every walk.
void ruderizor_async_image_list_set_reading(ruderizor_async_image_list* list, bool reading);
// The next image (the first for a zeroed cursor), or null at the end; after a
// check against the loader, only the images it found.
const ruderizor_async_elf_image* ruderizor_async_image_list_next(ruderizor_async_image_list* list,
                                                                 ruderizor_async_image_cursor* cursor);
// The first image containing `address`, or null. The caller holds the
// reading count.
const ruderizor_async_elf_image* ruderizor_async_image_list_find(ruderizor_async_image_list* list,
                                                                 uint64_t address);
void ruderizor_async_image_list_free(ruderizor_async_image_list* list);

}  // namespace ruderizor
