#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The shared libraries an ELF program names as needed (DT_NEEDED), which the
// dynamic loader maps and relocates before main; nothing when the file is
// no 64-bit ELF program with a dynamic section.
std::optional<std::vector<std::string>> neededLibraries(const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header) {
        return std::nullopt;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr) > bytes.size()) {
        return std::nullopt;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    std::memcpy(segments.data(), bytes.data() + header.e_phoff, segments.size() * sizeof(Elf64_Phdr));
    // The dynamic section names its strings by address; the loaded segment
    // that holds the address tells where they are in the file.
    const auto fileOffset = [&segments](Elf64_Addr address) -> std::optional<std::size_t> {
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
                address < segment.p_vaddr + segment.p_filesz) {
                return address - segment.p_vaddr + segment.p_offset;
            }
        }
        return std::nullopt;
    };
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_DYNAMIC || segment.p_offset + segment.p_filesz > bytes.size()) {
            continue;
        }
        std::vector<Elf64_Dyn> entries(segment.p_filesz / sizeof(Elf64_Dyn));
        std::memcpy(entries.data(), bytes.data() + segment.p_offset, entries.size() * sizeof(Elf64_Dyn));
        std::optional<std::size_t> strings;
        for (const Elf64_Dyn& entry : entries) {
            if (entry.d_tag == DT_STRTAB) {
                strings = fileOffset(entry.d_un.d_ptr);
            }
        }
        if (!strings) {
            return std::nullopt;
        }
        std::vector<std::string> needed;
        for (const Elf64_Dyn& entry : entries) {
            if (entry.d_tag == DT_NULL) {
                break;
            }
            if (entry.d_tag == DT_NEEDED && *strings + entry.d_un.d_val < bytes.size()) {
                needed.emplace_back(bytes.data() + *strings + entry.d_un.d_val);
            }
        }
        return needed;
    }
    return std::nullopt;
}

// Libraries that only some runs use, each with the dozens it needs in turn:
// the program loads them with their modules, so that a start (a one-command
// run above all) does not map and relocate them.
TEST(ProgramLibraries, LibrariesOfFewRunsAreLoadedNotLinked) {
    const auto needed = neededLibraries(SCRIVLOOM_PROGRAM);
    ASSERT_TRUE(needed.has_value()) << SCRIVLOOM_PROGRAM << " is no ELF program with a dynamic section";
    // The reader finds what every program of this system needs.
    EXPECT_NE(std::find(needed->begin(), needed->end(), "libc.so.6"), needed->end());
    for (const std::string library : {"libcurl.so", "libsecret-1.so"}) {
        for (const std::string& name : *needed) {
            EXPECT_FALSE(name.starts_with(library)) << SCRIVLOOM_PROGRAM << " links " << name;
        }
    }
}

}  // namespace
