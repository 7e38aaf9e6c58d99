/*
 * Keeps a list of the ELF images loaded in the current process and lets a crash-time reader walk
 * and search it. ruderizor_async_image_list_sync mirrors dl_iterate_phdr into the list's linked
 * images, matching objects by load bias (slide). ruderizor_async_image_list_add_loader_images
 * walks the loader's r_debug chain through task memory reads. It fills slots of a reserve array
 * allocated by init instead of calling new. A cursor visits the linked images first and then the
 * used reserve slots, and every lookup goes through that cursor. Init must run before any other
 * call, and free releases both the linked images and the reserve.
 */
#include "RUDERizorReporter/Source/ImageList.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace ruderizor {
namespace {

// Bounds the walk of the loader's chain, in case it is damaged.
constexpr uint32_t kMaxLoaderEntries = 4096;

// One object reported by dl_iterate_phdr: its path, load bias, program header address and header
// count.
struct LoadedObject {
    std::string name;
    int64_t slide;
    uint64_t phdr;
    uint32_t phnum;
};

// State handed to collect through the data pointer of dl_iterate_phdr. adds and subs keep the
// loader's load and unload counters, and countersOnly makes the walk stop after the first object.
struct Scan {
    std::vector<LoadedObject> objects;
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    bool countersOnly = false;
};

// Path of the running executable, read from the /proc/self/exe link. readlink adds no terminator,
// so the string is built from the returned length, and an error gives an empty string.
std::string executablePath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Callback for dl_iterate_phdr, run once per loaded object. The counters are read only when size
// shows the structure is long enough to hold dlpi_subs. Returning 1 in counters-only mode stops
// the walk after the first object, and returning 0 lets it continue.
int collect(struct dl_phdr_info* info, size_t size, void* data) {
    auto* scan = static_cast<Scan*>(data);
    if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs)) {
        scan->adds = info->dlpi_adds;
        scan->subs = info->dlpi_subs;
    }
    if (scan->countersOnly) {
        return 1;
    }
    // The main program comes first, with an empty name.
    std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // Only the first object, when unnamed, gets the executable path; later objects with empty
    // names stay empty.
    if (name.empty() && scan->objects.empty()) {
        name = executablePath();
    }
    scan->objects.push_back(LoadedObject{name, static_cast<int64_t>(info->dlpi_addr),
                                         reinterpret_cast<uint64_t>(info->dlpi_phdr), info->dlpi_phnum});
    return 0;
}

// True when any image, linked or in the reserve, has this ELF header address.
bool listed(ruderizor_async_image_list* list, uint64_t header_address) {
    ruderizor_async_image_cursor cursor{};
    while (const ruderizor_async_elf_image* image = ruderizor_async_image_list_next(list, &cursor)) {
        if (image->header_address == header_address) {
            return true;
        }
    }
    return false;
}

// True when any image, linked or in the reserve, has this load bias. Both sync and
// add_loader_images treat the slide as an object's identity.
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

// Built once on the first call, for the calling process's pid, and never freed; every later call
// answers the same list.
ruderizor_async_image_list* ruderizor_shared_image_list() {
    static ruderizor_async_image_list* shared = [] {
        auto* list = new ruderizor_async_image_list();
        ruderizor_async_image_list_init(list, getpid());
        return list;
    }();
    return shared;
}

// Counters start at zero, so the next sync does a full scan. The reserve images and name buffers
// are value-initialized here so that add_loader_images can fill them later without allocating.
void ruderizor_async_image_list_init(ruderizor_async_image_list* list, ruderizor_task_t task) {
    list->task = task;
    list->adds = 0;
    list->subs = 0;
    list->reserve = new ruderizor_async_elf_image[ruderizor_async_image_list::kReserveCount]();
    list->reserve_names =
        new char[ruderizor_async_image_list::kReserveCount][ruderizor_async_image_list::kReserveNameLength]();
    list->reserve_used.store(0);
}

// Skips the rebuild when a counters-only walk shows the loader's add and remove counts unchanged
// since the last full scan. A stored adds of 0 means no scan has happened yet, so the first call
// always scans.
void ruderizor_async_image_list_sync(ruderizor_async_image_list* list) {
    Scan counters;
    counters.countersOnly = true;
    dl_iterate_phdr(&collect, &counters);
    if (list->adds != 0 && counters.adds == list->adds && counters.subs == list->subs) {
        return;
    }
    Scan scan;
    dl_iterate_phdr(&collect, &scan);
    list->adds = scan.adds;
    list->subs = scan.subs;

    // Drop what the loader no longer has, then add what is new.
    list->images.set_reading(true);
    // The successor is read before a possible remove so the walk can continue from it.
    auto* node = list->images.next(nullptr);
    list->images.set_reading(false);
    while (node != nullptr) {
        list->images.set_reading(true);
        auto* following = list->images.next(node);
        bool present = false;
        // A node stays when any loaded object has the same slide; otherwise it is removed.
        for (const LoadedObject& object : scan.objects) {
            present = present || object.slide == node->value->slide;
        }
        if (!present) {
            list->images.remove(node);
        }
        list->images.set_reading(false);
        node = following;
    }
    // Objects whose slide is already present, including among reserve images, are not appended
    // again.
    for (const LoadedObject& object : scan.objects) {
        list->images.set_reading(true);
        bool known = listedSlide(list, object.slide);
        list->images.set_reading(false);
        if (!known) {
            ruderizor_async_image_list_append(list, object.name.c_str(), object.slide, object.phdr,
                                              object.phnum);
        }
    }
}

// The image owns a strdup copy of name, which ruderizor_async_image_list_free releases with free.
// If the copy or the init fails, both are released and false is returned, leaving the list
// unchanged.
bool ruderizor_async_image_list_append(ruderizor_async_image_list* list, const char* name, int64_t slide,
                                       uint64_t phdr, uint32_t phnum) {
    auto* image = new ruderizor_async_elf_image();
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

// Removes at most one image, the first linked one with this header address; reserve images are not
// searched.
void ruderizor_async_image_list_remove(ruderizor_async_image_list* list, uint64_t header_address) {
    list->images.set_reading(true);
    for (auto* node = list->images.next(nullptr); node != nullptr; node = list->images.next(node)) {
        if (node->value->header_address == header_address) {
            list->images.remove(node);
            break;
        }
    }
    list->images.set_reading(false);
}

// Reads the loader's link_map chain through ruderizor_async_task_memcpy rather than by
// dereferencing its pointers, and places each new image in the next reserve slot. Returns how many
// images were added, or 0 when r_debug cannot be read.
uint32_t ruderizor_async_image_list_add_loader_images(ruderizor_async_image_list* list) {
    uint64_t entry = 0;
    if (ruderizor_async_task_memcpy(list->task, reinterpret_cast<uint64_t>(&_r_debug),
                                    offsetof(struct r_debug, r_map), &entry,
                                    sizeof(entry)) != RUDERIZOR_ESUCCESS) {
        return 0;
    }
    uint32_t added = 0;
    for (uint32_t steps = 0; entry != 0 && steps < kMaxLoaderEntries; ++steps) {
        struct link_map map;
        if (ruderizor_async_task_memcpy(list->task, entry, 0, &map, sizeof(map)) != RUDERIZOR_ESUCCESS) {
            break;
        }
        entry = reinterpret_cast<uint64_t>(map.l_next);
        int64_t slide = static_cast<int64_t>(map.l_addr);
        // Entries with a zero bias are skipped, as are biases the list already holds.
        if (slide == 0 || listedSlide(list, slide)) {
            continue;
        }
        // A shared object's first segment starts at file offset and address
        // 0, so its ELF header lies at the load bias.
        Elf64_Ehdr header;
        if (ruderizor_async_task_memcpy(list->task, map.l_addr, 0, &header, sizeof(header)) !=
                RUDERIZOR_ESUCCESS ||
            memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
            continue;
        }
        // reserve_used advances only after a successful init, so a rejected entry leaves its slot
        // for the next one to reuse.
        uint32_t index = list->reserve_used.load();
        // Stops once every reserve slot is taken.
        if (index >= ruderizor_async_image_list::kReserveCount) {
            break;
        }
        char* name = list->reserve_names[index];
        memset(name, 0, ruderizor_async_image_list::kReserveNameLength);
        if (map.l_name != nullptr) {
            // Read the name in shrinking pieces: it may end near unmapped memory.
            size_t want = ruderizor_async_image_list::kReserveNameLength - 1;
            while (want > 0 && ruderizor_async_task_memcpy(list->task, reinterpret_cast<uint64_t>(map.l_name),
                                                           0, name, want) != RUDERIZOR_ESUCCESS) {
                // Each failure halves the request: a 256-byte slot tries 255, then 127, then 63
                // bytes and so on. Reaching 0 leaves an empty name.
                want /= 2;
            }
            name[want] = '\0';
        }
        // The program headers sit e_phoff bytes past the bias. An image whose header address is
        // already listed is not kept.
        if (ruderizor_async_elf_image_init(&list->reserve[index], list->task, name, slide,
                                           map.l_addr + header.e_phoff,
                                           header.e_phnum) == RUDERIZOR_ESUCCESS &&
            !listed(list, list->reserve[index].header_address)) {
            list->reserve_used.store(index + 1);
            ++added;
        }
    }
    return added;
}

void ruderizor_async_image_list_set_reading(ruderizor_async_image_list* list, bool reading) {
    list->images.set_reading(reading);
}

// Walks the linked images first. When they run out, the cursor switches to the reserve and answers
// slots below reserve_used, then null. A zeroed cursor starts at the beginning.
const ruderizor_async_elf_image* ruderizor_async_image_list_next(ruderizor_async_image_list* list,
                                                                 ruderizor_async_image_cursor* cursor) {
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

// Answers the first image whose range contains address, checking linked images before reserve
// ones, or null if none does.
const ruderizor_async_elf_image* ruderizor_async_image_list_find(ruderizor_async_image_list* list,
                                                                 uint64_t address) {
    ruderizor_async_image_cursor cursor{};
    while (const ruderizor_async_elf_image* image = ruderizor_async_image_list_next(list, &cursor)) {
        if (ruderizor_async_elf_image_contains_address(image, address)) {
            return image;
        }
    }
    return nullptr;
}

// Only linked images own a strdup name. Reserve names live in reserve_names and are released with
// that array, not one by one.
void ruderizor_async_image_list_free(ruderizor_async_image_list* list) {
    list->images.set_reading(true);
    for (auto* node = list->images.next(nullptr); node != nullptr; node = list->images.next(node)) {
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
