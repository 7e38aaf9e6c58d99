/*
 * Keeps a list of loaded ELF images that crash-time code can walk without calling into the loader.
 * Sync snapshots dl_iterate_phdr entries into a Scan, skips the work when glibc's load and unload
 * counters are unchanged, and otherwise drops records whose load bias is gone and appends new
 * ones. At crash time, add_loader_images walks the loader's chain through task memory copies. It
 * stamps matching records with a pass number, fills records from a preallocated reserve for
 * unmatched entries, and publishes the pass in checked_pass, which from then on filters what next
 * and find return. Walks hold the reading count through set_reading.
 */
#include "RUDERizorReporter/ImageList.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "RUDERizorReporter/AsyncString.h"

namespace ruderizor {
namespace {

// Bounds the walk of the loader's chain, in case it is damaged.
constexpr uint32_t kMaxLoaderEntries = 4096;

// One dl_phdr_info entry, copied out because the callback's data lasts only for that call.
struct LoadedObject {
    std::string name;
    int64_t slide;
    uint64_t phdr;
    uint32_t phnum;
};

// Accumulates the scan; with countersOnly set, only adds and subs are filled.
struct Scan {
    std::vector<LoadedObject> objects;
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    bool countersOnly = false;
};

// readlink does not add a terminator, so the returned length sets the string size. A failed read
// gives an empty name.
std::string executablePath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

int collect(struct dl_phdr_info* info, size_t size, void* data) {
    auto* scan = static_cast<Scan*>(data);
    // The counter fields are read only when the loader's struct is large enough to contain them.
    // Otherwise both stay 0, and sync never takes its unchanged shortcut.
    if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs)) {
        scan->adds = info->dlpi_adds;
        scan->subs = info->dlpi_subs;
    }
    // Returning nonzero stops dl_iterate_phdr after the first entry, which is enough to read the
    // counters.
    if (scan->countersOnly) {
        return 1;
    }
    // The main program comes first, with an empty name.
    std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // Only an empty name on the first entry is replaced by the executable path; later unnamed
    // entries keep "".
    if (name.empty() && scan->objects.empty()) {
        name = executablePath();
    }
    scan->objects.push_back(LoadedObject{name, static_cast<int64_t>(info->dlpi_addr),
                                         reinterpret_cast<uint64_t>(info->dlpi_phdr), info->dlpi_phnum});
    return 0;
}

// Every record, listed or reserved, whatever the loader checks found.
ruderizor_async_elf_image* nextRecord(ruderizor_async_image_list* list,
                                      ruderizor_async_image_cursor* cursor) {
    // A zeroed cursor starts at the list's first node. Once the nodes run out, the cursor switches
    // to the reserve for good and reads only slots below reserve_used.
    if (!cursor->in_reserve) {
        cursor->node = list->images.next(cursor->node);
        if (cursor->node != nullptr) {
            return cursor->node->value;
        }
        cursor->in_reserve = true;
        cursor->reserve_index = 0;
    }
    if (cursor->reserve_index < list->reserve_used.load()) {
        return &list->reserve[cursor->reserve_index++];
    }
    return nullptr;
}

// Whether `pass` found a record whose header lies at `header_address`.
bool foundHeader(ruderizor_async_image_list* list, uint32_t pass, uint64_t header_address) {
    // Walks every record regardless of checked_pass, so records from earlier passes are also seen.
    ruderizor_async_image_cursor cursor{};
    while (const ruderizor_async_elf_image* image = nextRecord(list, &cursor)) {
        if (image->loader_pass == pass && image->header_address == header_address) {
            return true;
        }
    }
    return false;
}

// Marks as found by `pass` the records of the loader's entry at `slide`
// named `name`, of which `name_length` bytes could be read. An entry without
// a name is the main program, which the list names by its path. Answers
// whether any record was marked.
bool markFound(ruderizor_async_image_list* list, uint32_t pass, int64_t slide, const char* name,
               size_t name_length) {
    bool found = false;
    ruderizor_async_image_cursor cursor{};
    // Every matching record is stamped, not only the first. strncmp compares only the name_length
    // bytes that were read, so if a name was cut to 511 bytes, a record whose name shares that
    // prefix still matches.
    while (ruderizor_async_elf_image* image = nextRecord(list, &cursor)) {
        if (image->slide == slide &&
            (name[0] == '\0' || ruderizor_async_strncmp(image->name, name, name_length) == 0)) {
            image->loader_pass = pass;
            found = true;
        }
    }
    return found;
}

// Reads the name the loader keeps at `address` into `name`
// (kReserveNameLength bytes) and answers how many bytes were read; "" and 0
// when there is none.
size_t readLoaderName(ruderizor_task_t task, uint64_t address, char* name) {
    // Tries kReserveNameLength - 1 bytes, then halves on each failure: 1023, 511, 255, down to 1
    // and then 0. The read has a fixed length, so an earlier terminator inside the bytes read
    // still ends the string, while the returned count stays `want`.
    size_t want = address != 0 ? ruderizor_async_image_list::kReserveNameLength - 1 : 0;
    // Read in shrinking pieces: the name may end near unmapped memory.
    while (want > 0 && ruderizor_async_task_memcpy(task, address, 0, name, want) != RUDERIZOR_ESUCCESS) {
        want /= 2;
    }
    name[want] = '\0';
    return want;
}

// Adds the loader's entry `map`, which no record matched, from the reserve
// while it lasts.
void addFromReserve(ruderizor_async_image_list* list, uint32_t pass, const struct link_map& map,
                    const char* name, uint32_t* added) {
    // A shared object's first segment starts at file offset and address 0, so
    // its ELF header lies at the load bias.
    Elf64_Ehdr header;
    // The header is read through the task copy, and the entry is skipped unless the ELF magic is
    // present.
    if (ruderizor_async_task_memcpy(list->task, map.l_addr, 0, &header, sizeof(header)) !=
            RUDERIZOR_ESUCCESS ||
        memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return;
    }
    // Once all kReserveCount slots are used, further entries are dropped.
    uint32_t index = list->reserve_used.load();
    if (index >= ruderizor_async_image_list::kReserveCount) {
        return;
    }
    char* kept = list->reserve_names[index];
    ruderizor_async_memcpy(kept, name, ruderizor_async_image_list::kReserveNameLength);
    ruderizor_async_elf_image* image = &list->reserve[index];
    // A slot is published by raising reserve_used only after its record is initialized and
    // stamped, so concurrent walks never see a half-filled slot. If init fails, or another record
    // in this pass already has the same header, the slot stays free for reuse.
    if (ruderizor_async_elf_image_init(image, list->task, kept, static_cast<int64_t>(map.l_addr),
                                       map.l_addr + header.e_phoff, header.e_phnum) == RUDERIZOR_ESUCCESS &&
        !foundHeader(list, pass, image->header_address)) {
        image->loader_pass = pass;
        list->reserve_used.store(index + 1);
        ++*added;
    }
}

// Goes through the filtered walk. Sync has just reset checked_pass to 0, so reserve records count
// as listed too.
bool listedSlide(ruderizor_async_image_list* list, int64_t slide) {
    ruderizor_async_image_cursor cursor{};
    while (const ruderizor_async_elf_image* image = ruderizor_async_image_list_next(list, &cursor)) {
        if (image->slide == slide) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Created on first use from the current process id and never freed.
ruderizor_async_image_list* ruderizor_shared_image_list() {
    static ruderizor_async_image_list* shared = [] {
        auto* list = new ruderizor_async_image_list();
        ruderizor_async_image_list_init(list, getpid());
        return list;
    }();
    return shared;
}

void ruderizor_async_image_list_init(ruderizor_async_image_list* list, ruderizor_task_t task) {
    list->task = task;
    list->adds = 0;
    list->subs = 0;
    // Both reserve arrays are value-initialized, so unused slots and names start zeroed.
    list->reserve = new ruderizor_async_elf_image[ruderizor_async_image_list::kReserveCount]();
    list->reserve_names =
        new char[ruderizor_async_image_list::kReserveCount][ruderizor_async_image_list::kReserveNameLength]();
    list->reserve_used.store(0);
    list->loader_passes = 0;
    list->checked_pass.store(0);
}

void ruderizor_async_image_list_sync(ruderizor_async_image_list* list) {
    Scan counters;
    counters.countersOnly = true;
    dl_iterate_phdr(&collect, &counters);
    // When the counters match a nonzero earlier snapshot, the list is already current. Because
    // list->adds starts at 0, the first sync always rescans.
    if (list->adds != 0 && counters.adds == list->adds && counters.subs == list->subs) {
        return;
    }
    Scan scan;
    dl_iterate_phdr(&collect, &scan);
    list->adds = scan.adds;
    list->subs = scan.subs;
    // The list follows the loader again, until the next check against its
    // chain.
    list->checked_pass.store(0);

    // Drop what the loader no longer has, then add what is new.
    list->images.set_reading(true);
    // The reading count is raised only while a link is followed or changed, not across the whole
    // loop. `following` is taken before a node can be removed.
    auto* node = list->images.next(nullptr);
    list->images.set_reading(false);
    while (node != nullptr) {
        list->images.set_reading(true);
        auto* following = list->images.next(node);
        bool present = false;
        // Records are matched by load bias alone, so an image replaced by another at the same bias
        // keeps its old record.
        for (const LoadedObject& object : scan.objects) {
            present = present || object.slide == node->value->slide;
        }
        if (!present) {
            list->images.remove(node);
        }
        list->images.set_reading(false);
        node = following;
    }
    for (const LoadedObject& object : scan.objects) {
        list->images.set_reading(true);
        bool known = listedSlide(list, object.slide);
        list->images.set_reading(false);
        if (!known) {
            // A record whose program headers cannot be read is silently left out.
            ruderizor_async_image_list_append(list, object.name.c_str(), object.slide, object.phdr,
                                              object.phnum);
        }
    }
}

bool ruderizor_async_image_list_append(ruderizor_async_image_list* list, const char* name, int64_t slide,
                                       uint64_t phdr, uint32_t phnum) {
    auto* image = new ruderizor_async_elf_image();
    // The record owns a strdup copy of the name, which free() releases. On failure, both the copy
    // and the record are released.
    char* ownedName = strdup(name);
    if (ownedName == nullptr || ruderizor_async_elf_image_init(image, list->task, ownedName, slide, phdr,
                                                               phnum) != RUDERIZOR_ESUCCESS) {
        free(ownedName);
        delete image;
        return false;
    }
    list->images.append(image);
    return true;
}

void ruderizor_async_image_list_remove(ruderizor_async_image_list* list, uint64_t header_address) {
    list->images.set_reading(true);
    // Removes only the first record with that header address.
    for (auto* node = list->images.next(nullptr); node != nullptr; node = list->images.next(node)) {
        if (node->value->header_address == header_address) {
            list->images.remove(node);
            break;
        }
    }
    list->images.set_reading(false);
}

uint32_t ruderizor_async_image_list_add_loader_images(ruderizor_async_image_list* list) {
    uint64_t entry = 0;
    // The head of the loader's chain is read through the task copy rather than dereferenced, so an
    // unreadable _r_debug returns 0 instead of faulting.
    if (ruderizor_async_task_memcpy(list->task, reinterpret_cast<uint64_t>(&_r_debug),
                                    offsetof(struct r_debug, r_map), &entry,
                                    sizeof(entry)) != RUDERIZOR_ESUCCESS) {
        return 0;
    }
    // Each call gets a fresh pass number, so stamps from earlier passes do not count as found in
    // this one.
    uint32_t pass = ++list->loader_passes;
    uint32_t added = 0;
    char name[ruderizor_async_image_list::kReserveNameLength];
    for (uint32_t steps = 0; entry != 0; ++steps) {
        struct link_map map;
        // The walk stops after kMaxLoaderEntries entries or at the first unreadable entry. In that
        // case checked_pass is left as it was, and filtering stays as before.
        if (steps == kMaxLoaderEntries ||
            ruderizor_async_task_memcpy(list->task, entry, 0, &map, sizeof(map)) != RUDERIZOR_ESUCCESS) {
            // Without the whole chain, what it lacks is not known to be gone.
            return added;
        }
        entry = reinterpret_cast<uint64_t>(map.l_next);
        int64_t slide = static_cast<int64_t>(map.l_addr);
        size_t length = readLoaderName(list->task, reinterpret_cast<uint64_t>(map.l_name), name);
        // Entries with a load bias of 0 are only matched against existing records, never added
        // from the reserve.
        if (!markFound(list, pass, slide, name, length) && slide != 0) {
            addFromReserve(list, pass, map, name, &added);
        }
    }
    // Stored only after all stamping is done, so walks start filtering on a completed pass.
    list->checked_pass.store(pass);
    return added;
}

void ruderizor_async_image_list_set_reading(ruderizor_async_image_list* list, bool reading) {
    list->images.set_reading(reading);
}

const ruderizor_async_elf_image* ruderizor_async_image_list_next(ruderizor_async_image_list* list,
                                                                 ruderizor_async_image_cursor* cursor) {
    // checked_pass is read once per call; records stamped by an older pass are skipped.
    uint32_t checked = list->checked_pass.load();
    while (const ruderizor_async_elf_image* image = nextRecord(list, cursor)) {
        if (checked == 0 || image->loader_pass == checked) {
            return image;
        }
    }
    return nullptr;
}

const ruderizor_async_elf_image* ruderizor_async_image_list_find(ruderizor_async_image_list* list,
                                                                 uint64_t address) {
    ruderizor_async_image_cursor cursor{};
    // Linear search in walk order; the first containing record wins.
    while (const ruderizor_async_elf_image* image = ruderizor_async_image_list_next(list, &cursor)) {
        if (ruderizor_async_elf_image_contains_address(image, address)) {
            return image;
        }
    }
    return nullptr;
}

void ruderizor_async_image_list_free(ruderizor_async_image_list* list) {
    list->images.set_reading(true);
    for (auto* node = list->images.next(nullptr); node != nullptr; node = list->images.next(node)) {
        // Only list records own strdup names. Reserve names live in reserve_names and are released
        // with that array.
        free(const_cast<char*>(node->value->name));
        delete node->value;
    }
    list->images.set_reading(false);
    list->images.free_all();
    delete[] list->reserve;
    delete[] list->reserve_names;
    list->reserve = nullptr;
    list->reserve_names = nullptr;
}

}  // namespace ruderizor
