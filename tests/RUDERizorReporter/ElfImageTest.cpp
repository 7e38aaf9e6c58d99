/*
 * Checks the ELF image records and the image list against the dynamic loader. Loader entries come
 * from dl_iterate_phdr, and build ids come from running readelf on each object's file. Hand-built
 * objects in a one-page mapping check the error code returned for each kind of damage, and that
 * reading stops before running off the page. Image list lookups in these tests are bracketed by
 * ruderizor_async_image_list_set_reading(true/false). One exception is the lookup of self after
 * removal.
 */
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RUDERizorReporter/ElfImage.h"
#include "RUDERizorReporter/ImageList.h"

namespace {

using namespace ruderizor;

// One loader entry. slide is dlpi_addr, phdr is the address of its program headers and phnum their
// count: the same four inputs that ruderizor_async_elf_image_init and
// ruderizor_async_image_list_append take.
struct Loaded {
    std::string name;
    uint64_t slide;
    uint64_t phdr;
    uint32_t phnum;
};

// Collects every entry dl_iterate_phdr reports, in the loader's order. The later tests treat
// objects[0] as the program itself.
std::vector<Loaded> loadedObjects() {
    std::vector<Loaded> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // A null dlpi_name is stored as an empty string, because building a std::string from a
            // null pointer is undefined.
            static_cast<std::vector<Loaded>*>(data)->push_back(
                {info->dlpi_name != nullptr ? info->dlpi_name : "", info->dlpi_addr,
                 reinterpret_cast<uint64_t>(info->dlpi_phdr), info->dlpi_phnum});
            // Returning 0 tells dl_iterate_phdr to keep going, so every loaded object is recorded.
            return 0;
        },
        &objects);
    return objects;
}

// Runs readelf -n on the file and pulls the hex digits that follow the first "Build ID: ". It
// returns an empty string if readelf cannot be started or prints no build id.
std::string buildIdOf(const std::string& path) {
    std::string command = "readelf -n '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while (pipe != nullptr && (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, got);
    }
    if (pipe != nullptr)
        pclose(pipe);
    size_t at = output.find("Build ID: ");
    if (at == std::string::npos)
        return "";
    // 10 is the length of "Build ID: ", so start points at the first hex digit.
    size_t start = at + 10;
    // The id ends at the first character that is not a lowercase hex digit. If the output ends
    // right after the id, find_first_not_of gives npos and substr takes the rest.
    return output.substr(start, output.find_first_not_of("0123456789abcdef", start) - start);
}

// Two lowercase hex digits per byte, e.g. {0x01, 0x0a} gives "010a". pair holds two digits plus
// snprintf's terminator.
std::string hex(const uint8_t* bytes, size_t length) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

TEST(ElfImage, RecordsOfLoadedObjectsAgreeWithTheLoaderAndTheirFiles) {
    std::vector<Loaded> objects = loadedObjects();
    ASSERT_FALSE(objects.empty());
    struct Probe {
        const char* what;
        void* address;
    };
    // The test program itself, the C library and the C++ library.
    const Probe probes[] = {{"executable", reinterpret_cast<void*>(&loadedObjects)},
                            {"libc", reinterpret_cast<void*>(&getpid)},
                            {"libstdc++", dlsym(RTLD_DEFAULT, "__cxa_throw")}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        ASSERT_NE(probe.address, nullptr);
        Dl_info info{};
        // dladdr supplies dli_fbase, the loader's own view of where the object holding the probe
        // address starts.
        ASSERT_NE(dladdr(probe.address, &info), 0);
        bool found = false;
        for (const Loaded& object : objects) {
            ruderizor_async_elf_image image;
            // Objects that fail to initialise or do not contain the probe are skipped. Every
            // object that does contain it is checked, and at least one must.
            if (ruderizor_async_elf_image_init(&image, getpid(), object.name.c_str(), object.slide,
                                               object.phdr, object.phnum) != RUDERIZOR_ESUCCESS ||
                !ruderizor_async_elf_image_contains_address(&image,
                                                            reinterpret_cast<uint64_t>(probe.address))) {
                continue;
            }
            found = true;
            // The image's header address must match the base dladdr reports for the same address.
            EXPECT_EQ(image.header_address, reinterpret_cast<uint64_t>(info.dli_fbase));
            EXPECT_EQ(image.cpu_type, 0x01000007);
            // The program's own entry has no name; /proc/self/exe would be
            // readelf's own file once it runs.
            std::string path =
                object.name.empty() ? std::filesystem::read_symlink("/proc/self/exe").string() : object.name;
            // The build id read from memory must equal the one readelf finds in the file on disk.
            EXPECT_EQ(hex(image.build_id, image.build_id_length), buildIdOf(path));
            EXPECT_GT(image.search_table_count, 0u);
            EXPECT_NE(image.eh_frame, 0u);
        }
        EXPECT_TRUE(found);
    }
}

TEST(ElfImage, DynamicSymbolsNameTheFunctionHoldingAnAddress) {
    // RTLD_LOCAL keeps the sample's symbols out of the global scope, so they are looked up through
    // the sample handle.
    void* sample = dlopen(RUDERIZOR_SYMBOL_SAMPLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sample, nullptr) << dlerror();
    ruderizor_async_image_list list;
    ruderizor_async_image_list_init(&list, getpid());
    // The list is filled from the loader before set_reading is turned on for the lookups below.
    ruderizor_async_image_list_sync(&list);
    auto address = [](void* function) { return reinterpret_cast<uint64_t>(function); };
    uint64_t inLibc = address(dlsym(RTLD_DEFAULT, "getpid"));
    uint64_t exported = address(dlsym(sample, "ruderizor_sample_exported"));
    auto localAddress = reinterpret_cast<void* (*)()>(dlsym(sample, "ruderizor_sample_local_address"));
    ASSERT_NE(inLibc, 0u);
    ASSERT_NE(exported, 0u);
    ASSERT_NE(localAddress, nullptr);
    uint64_t local = address(localAddress());
    uint64_t unsized = address(dlsym(sample, "ruderizor_sample_unsized"));
    ASSERT_NE(unsized, 0u);
    // These order checks set up the layout the rows rely on: unsized before exported, and local
    // after it.
    ASSERT_LT(unsized, exported) << "an unsized symbol before the others must not claim what follows them";
    // The local function must lie past the exported one for its address to
    // be mistaken for the exported one's.
    ASSERT_GT(local, exported);
    struct Found {
        uint64_t start = 0;
        std::string name;
    };
    // Callback for ruderizor_async_find_symbol. Each call overwrites the start and name, so the
    // last reported symbol is what the row checks.
    auto keep = [](uint64_t start, const char* name, void* context) {
        auto* into = static_cast<Found*>(context);
        into->start = start;
        into->name = name;
    };
    ruderizor_async_image_list_set_reading(&list, true);
    const ruderizor_async_elf_image* libc = ruderizor_async_image_list_find(&list, inLibc);
    ASSERT_NE(libc, nullptr);
    struct Row {
        const char* what;
        uint64_t address;
        // The symbol's start, 0 when no symbol holds the address.
        uint64_t start;
        void* library;
    };
    // A row with start 0 expects RUDERIZOR_ENOTFOUND. The header row and the local-function row
    // must not be credited to any dynamic symbol.
    const Row rows[] = {
        {"inside a C library function", inLibc + 2, inLibc, RTLD_DEFAULT},
        {"the C library's header", libc->header_address, 0, RTLD_DEFAULT},
        {"inside an exported function", exported + 1, exported, sample},
        {"inside a local function after it", local, 0, sample},
        {"at a symbol that names no size", unsized, unsized, sample},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ruderizor_async_elf_image* image = ruderizor_async_image_list_find(&list, row.address);
        ASSERT_NE(image, nullptr);
        Found found;
        ruderizor_error_t result =
            ruderizor_async_find_symbol(image, kSymbolStrategySymbolTable, row.address, keep, &found);
        if (row.start == 0) {
            EXPECT_EQ(result, RUDERIZOR_ENOTFOUND) << found.name;
            continue;
        }
        ASSERT_EQ(result, RUDERIZOR_ESUCCESS);
        EXPECT_EQ(found.start, row.start);
        // Looking the reported name up again must give back the same start, so the name and the
        // address belong together.
        EXPECT_EQ(address(dlsym(row.library, found.name.c_str())), row.start) << found.name;
    }
    // Without an object runtime, only the symbol table can answer.
    Found found;
    // Asking libc with the object-runtime strategy is expected to give RUDERIZOR_ENOTFOUND.
    EXPECT_EQ(ruderizor_async_find_symbol(libc, kSymbolStrategyObjectRuntime, inLibc, keep, &found),
              RUDERIZOR_ENOTFOUND);
    ruderizor_async_image_list_set_reading(&list, false);
    ruderizor_async_image_list_free(&list);
    dlclose(sample);
}

// A made-up object in our own memory: an ELF header, its program headers and
// whatever a case adds, within one page followed by an unmapped one.
struct FakeObject {
    uint8_t* page = nullptr;
    Elf64_Ehdr* header = nullptr;
    Elf64_Phdr* phdrs = nullptr;

    FakeObject() {
        // Maps two pages and then unmaps the second one, so any read that runs past offset 4096
        // hits unmapped memory.
        void* mapping = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        page = static_cast<uint8_t*>(mapping);
        munmap(page + 4096, 4096);
        header = reinterpret_cast<Elf64_Ehdr*>(page);
        memcpy(header->e_ident, ELFMAG, SELFMAG);
        header->e_ident[EI_CLASS] = ELFCLASS64;
        header->e_ident[EI_DATA] = ELFDATA2LSB;
        header->e_machine = EM_X86_64;
        header->e_phoff = sizeof(Elf64_Ehdr);
        phdrs = reinterpret_cast<Elf64_Phdr*>(page + sizeof(Elf64_Ehdr));
        // One PT_LOAD segment covering the whole page from file offset and address 0, with 4096
        // bytes of file and memory size and 4096 alignment.
        phdrs[0] = Elf64_Phdr{PT_LOAD, PF_R | PF_X, 0, 0, 0, 4096, 4096, 4096};
    }
    ~FakeObject() { munmap(page, 4096); }

    ruderizor_error_t init(ruderizor_async_elf_image* image, uint32_t phnum) const {
        // The page address is passed as the slide, so address 0 in the fake object lands on the
        // page itself.
        return ruderizor_async_elf_image_init(image, getpid(), "fake", reinterpret_cast<int64_t>(page),
                                              reinterpret_cast<uint64_t>(phdrs), phnum);
    }
};

TEST(ElfImage, DamagedOrUnusualObjectsAnswerCodesNeverFaults) {
    ruderizor_async_elf_image image;
    {
        FakeObject plain;
        ASSERT_EQ(plain.init(&image, 1), RUDERIZOR_ESUCCESS);
        EXPECT_EQ(image.build_id_length, 0u);
        // With only the single load segment, the expected size is its 4096 bytes, with no build
        // id, eh_frame or symbols.
        EXPECT_EQ(image.size, 4096u);
        EXPECT_EQ(image.eh_frame, 0u);
        EXPECT_EQ(image.symbol_count, 0u);
    }
    {
        // A note segment running past the mapped page: no build-id, no fault.
        FakeObject truncated;
        // The note runs from 4000 to 4200, past the mapped 4096 bytes. Init must still succeed,
        // just without a build id.
        truncated.phdrs[1] = Elf64_Phdr{PT_NOTE, PF_R, 4000, 4000, 4000, 200, 200, 4};
        ASSERT_EQ(truncated.init(&image, 2), RUDERIZOR_ESUCCESS);
        EXPECT_EQ(image.build_id_length, 0u);
    }
    {
        FakeObject withId;
        // The note sits at offset 1024: a 12-byte Elf64_Nhdr, a 4-byte name "GNU" with its
        // terminator, and then 4 descriptor bytes. That makes 20, which matches the segment's
        // filesz.
        auto* note = reinterpret_cast<Elf64_Nhdr*>(withId.page + 1024);
        *note = Elf64_Nhdr{4, 4, NT_GNU_BUILD_ID};
        memcpy(withId.page + 1024 + sizeof(Elf64_Nhdr), "GNU", 4);
        memcpy(withId.page + 1024 + sizeof(Elf64_Nhdr) + 4, "\x01\x02\x03\x04", 4);
        withId.phdrs[1] = Elf64_Phdr{PT_NOTE, PF_R, 1024, 1024, 1024, 20, 20, 4};
        ASSERT_EQ(withId.init(&image, 2), RUDERIZOR_ESUCCESS);
        EXPECT_EQ(hex(image.build_id, image.build_id_length), "01020304");
    }
    struct Row {
        const char* name;
        void (*damage)(FakeObject&);
        uint32_t phnum;
        ruderizor_error_t error;
    };
    // Each row damages a fresh object in one way and expects one code. With phnum 200, the headers
    // need 200 × 56 = 11200 bytes starting at offset 64, which is far past the mapped page.
    const Row rows[] = {
        {"no program headers", [](FakeObject&) {}, 0, RUDERIZOR_EINVAL},
        {"a bad magic", [](FakeObject& o) { o.header->e_ident[1] = 'X'; }, 1, RUDERIZOR_EINVALID_DATA},
        {"a 32-bit object", [](FakeObject& o) { o.header->e_ident[EI_CLASS] = ELFCLASS32; }, 1,
         RUDERIZOR_ENOTSUP},
        {"no segment at offset 0", [](FakeObject& o) { o.phdrs[0].p_offset = 4096; }, 1,
         RUDERIZOR_EINVALID_DATA},
        {"headers past the mapping", [](FakeObject&) {}, 200, RUDERIZOR_ENOMEM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeObject object;
        row.damage(object);
        EXPECT_EQ(object.init(&image, row.phnum), row.error);
    }
}

TEST(ImageList, FindsImagesRemovesThemAndAddsWhatTheLoaderHoldsBeyondIt) {
    ruderizor_async_image_list list;
    ruderizor_async_image_list_init(&list, getpid());
    // Only the program itself, as if the rest were loaded later.
    std::vector<Loaded> objects = loadedObjects();
    // Only objects[0] is appended, so libc is not yet in the list and lookups for it return null.
    ASSERT_TRUE(ruderizor_async_image_list_append(&list, "self", objects[0].slide, objects[0].phdr,
                                                  objects[0].phnum));
    uint64_t inLibc = reinterpret_cast<uint64_t>(&getpid);
    ruderizor_async_image_list_set_reading(&list, true);
    EXPECT_EQ(ruderizor_async_image_list_find(&list, inLibc), nullptr);
    EXPECT_EQ(ruderizor_async_image_list_find(&list, 0x10), nullptr);
    // Adding the loader's images must bring in more than one object that the list lacked.
    EXPECT_GT(ruderizor_async_image_list_add_loader_images(&list), 1u);
    const ruderizor_async_elf_image* libc = ruderizor_async_image_list_find(&list, inLibc);
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(std::string(libc->name).find("libc.so"), std::string::npos);
    // A second pass finds nothing new.
    EXPECT_EQ(ruderizor_async_image_list_add_loader_images(&list), 0u);
    ruderizor_async_image_list_set_reading(&list, false);

    const ruderizor_async_elf_image* self =
        ruderizor_async_image_list_find(&list, reinterpret_cast<uint64_t>(&loadedObjects));
    ASSERT_NE(self, nullptr);
    uint64_t selfHeader = self->header_address;
    // No image has header 0x10, so this removal changes nothing. Removing by the real header
    // address is what drops the program's image.
    ruderizor_async_image_list_remove(&list, 0x10);
    EXPECT_NE(ruderizor_async_image_list_find(&list, reinterpret_cast<uint64_t>(&loadedObjects)), nullptr);
    ruderizor_async_image_list_remove(&list, selfHeader);
    EXPECT_EQ(ruderizor_async_image_list_find(&list, reinterpret_cast<uint64_t>(&loadedObjects)), nullptr);
    ruderizor_async_image_list_free(&list);
}

// A single sync is expected to make libc's address findable.
TEST(ImageList, SyncFollowsTheLoader) {
    ruderizor_async_image_list list;
    ruderizor_async_image_list_init(&list, getpid());
    ruderizor_async_image_list_sync(&list);
    uint64_t inLibc = reinterpret_cast<uint64_t>(&getpid);
    ruderizor_async_image_list_set_reading(&list, true);
    EXPECT_NE(ruderizor_async_image_list_find(&list, inLibc), nullptr);
    ruderizor_async_image_list_set_reading(&list, false);
    ruderizor_async_image_list_free(&list);
}

}  // namespace
