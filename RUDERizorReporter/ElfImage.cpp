/*
 * Builds a ruderizor_async_elf_image from a loaded object's program headers using checked reads,
 * and looks up dynamic symbols by address. Init first finds the ELF header at the first PT_LOAD
 * segment with file offset 0 and ends the image's extent at the highest executable segment. It
 * then takes the build-id from PT_NOTE, the .eh_frame_hdr table from PT_GNU_EH_FRAME, and the
 * symbol and string tables from PT_DYNAMIC, with a symbol count derived from the hash tables. The
 * lookup scans that symbol table linearly through a checked copy, so it relies on init having set
 * symtab, strtab, strtab_size and symbol_count.
 */
#include "RUDERizorReporter/ElfImage.h"

#include <elf.h>

#include <cstring>

#include "RUDERizorReporter/EhFrameHeader.h"
#include "RUDERizorReporter/MemoryObject.h"

namespace ruderizor {
namespace {

// Bounds that keep a damaged header from making us walk forever.
constexpr uint32_t kMaxProgramHeaders = 256;
constexpr uint64_t kMaxDynamicEntries = 1024;
constexpr uint64_t kMaxSymbols = 1u << 20;
constexpr size_t kMaxSymbolName = 255;

// Note names and descriptors are padded to 4 bytes; a name size of 5 rounds up to 8.
uint64_t align4(uint64_t value) {
    return (value + 3) & ~uint64_t{3};
}

// The loader relocates most address entries of the dynamic section in place;
// the kernel's vDSO keeps file addresses there.
uint64_t dynamicAddress(const ruderizor_async_elf_image* image, uint64_t value) {
    uint64_t slide = static_cast<uint64_t>(image->slide);
    // A value below the slide is taken as an unrelocated file address and gets the slide added.
    // With slide 0x7f0000000000, 0x3e40 becomes 0x7f0000003e40, while an already relocated
    // 0x7f0000003e40 stays as it is.
    return (slide != 0 && value < slide) ? value + slide : value;
}

void readBuildId(ruderizor_async_elf_image* image, uint64_t address, uint64_t size) {
    ruderizor_async_mobject notes;
    if (ruderizor_async_mobject_init(&notes, image->task, address, size, true) != RUDERIZOR_ESUCCESS) {
        return;
    }
    uint64_t offset = 0;
    while (offset + sizeof(Elf64_Nhdr) <= notes.length) {
        Elf64_Nhdr header;
        memcpy(&header, notes.address + offset, sizeof(header));
        uint64_t name = offset + sizeof(header);
        uint64_t desc = name + align4(header.n_namesz);
        uint64_t next = desc + align4(header.n_descsz);
        // Stops on a note running past the segment, or on sizes large enough to wrap next back to
        // or below offset, which would otherwise loop forever.
        if (next > notes.length || next <= offset) {
            break;
        }
        // Only a name of size 4 holding "GNU" and its terminator matches; a descriptor too long
        // for build_id is skipped and the search goes on.
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            memcmp(notes.address + name, "GNU", 4) == 0 && header.n_descsz <= kMaxBuildIdLength) {
            memcpy(image->build_id, notes.address + desc, header.n_descsz);
            image->build_id_length = header.n_descsz;
            break;
        }
        offset = next;
    }
    ruderizor_async_mobject_free(&notes);
}

// The symbol count: DT_HASH says it directly; with only DT_GNU_HASH it is one
// past the highest symbol any hash chain reaches.
uint64_t countSymbols(const ruderizor_async_elf_image* image, uint64_t hash, uint64_t gnuHash) {
    ruderizor_task_t task = image->task;
    if (hash != 0) {
        uint32_t words[2] = {};
        if (ruderizor_async_task_memcpy(task, hash, 0, words, sizeof(words)) != RUDERIZOR_ESUCCESS) {
            return 0;
        }
        // In DT_HASH the second word is nchain, which equals the number of symbols.
        return words[1];
    }
    if (gnuHash == 0) {
        return 0;
    }
    uint32_t head[4] = {};
    if (ruderizor_async_task_memcpy(task, gnuHash, 0, head, sizeof(head)) != RUDERIZOR_ESUCCESS) {
        return 0;
    }
    uint32_t bucketCount = head[0];
    uint32_t symbolOffset = head[1];
    // The GNU hash header is nbuckets, symoffset, bloom size and bloom shift; that many 8-byte
    // bloom words sit between it and the buckets.
    uint64_t buckets = gnuHash + sizeof(head) + uint64_t{head[2]} * 8;
    uint32_t last = 0;
    for (uint32_t i = 0; i < bucketCount && i < kMaxSymbols; ++i) {
        uint32_t bucket = 0;
        if (ruderizor_async_task_memcpy(task, buckets, i * 4, &bucket, 4) != RUDERIZOR_ESUCCESS) {
            return 0;
        }
        // Each bucket holds the lowest symbol index of its chain, so the highest bucket value
        // leads to the last chain.
        last = bucket > last ? bucket : last;
    }
    // When every bucket is below symoffset (all 0 for empty chains, for instance), only the
    // symbols before symoffset exist.
    if (last < symbolOffset) {
        return symbolOffset;
    }
    uint64_t chains = buckets + uint64_t{bucketCount} * 4;
    // Chain entries are indexed from symoffset, and the one with its low bit set ends its chain,
    // so the count is one past it. With symoffset 1 and a last bucket of 5, a set bit first seen
    // at index 7 gives 8 symbols.
    for (uint64_t index = last; index < kMaxSymbols; ++index) {
        uint32_t value = 0;
        if (ruderizor_async_task_memcpy(task, chains, static_cast<int64_t>((index - symbolOffset) * 4),
                                        &value, 4) != RUDERIZOR_ESUCCESS) {
            return 0;
        }
        if (value & 1) {
            return index + 1;
        }
    }
    // Reaching kMaxSymbols without an end bit gives 0, which leaves the image with no symbols.
    return 0;
}

void readDynamic(ruderizor_async_elf_image* image, uint64_t address, uint64_t size) {
    uint64_t entries = size / sizeof(Elf64_Dyn);
    // Clamped so a huge PT_DYNAMIC size cannot lengthen the walk; the walk also ends at DT_NULL or
    // at the first failed read.
    entries = entries < kMaxDynamicEntries ? entries : kMaxDynamicEntries;
    uint64_t hash = 0;
    uint64_t gnuHash = 0;
    uint64_t symbolSize = sizeof(Elf64_Sym);
    for (uint64_t i = 0; i < entries; ++i) {
        Elf64_Dyn entry;
        if (ruderizor_async_task_memcpy(image->task, address, static_cast<int64_t>(i * sizeof(entry)), &entry,
                                        sizeof(entry)) != RUDERIZOR_ESUCCESS ||
            entry.d_tag == DT_NULL) {
            break;
        }
        switch (entry.d_tag) {
            case DT_SYMTAB:
                image->symtab = dynamicAddress(image, entry.d_un.d_ptr);
                break;
            case DT_STRTAB:
                image->strtab = dynamicAddress(image, entry.d_un.d_ptr);
                break;
            case DT_STRSZ:
                image->strtab_size = entry.d_un.d_val;
                break;
            case DT_SYMENT:
                symbolSize = entry.d_un.d_val;
                break;
            case DT_HASH:
                hash = dynamicAddress(image, entry.d_un.d_ptr);
                break;
            case DT_GNU_HASH:
                gnuHash = dynamicAddress(image, entry.d_un.d_ptr);
                break;
            default:
                break;
        }
    }
    // Lookup copies entries as Elf64_Sym, so any other DT_SYMENT size disables it by clearing
    // symtab.
    if (image->symtab == 0 || image->strtab == 0 || symbolSize != sizeof(Elf64_Sym)) {
        image->symtab = 0;
        return;
    }
    uint64_t count = countSymbols(image, hash, gnuHash);
    // A count of kMaxSymbols or more is treated as damage and leaves no symbols.
    image->symbol_count = count < kMaxSymbols ? count : 0;
}

}  // namespace

ruderizor_error_t ruderizor_async_elf_image_init(ruderizor_async_elf_image* image, ruderizor_task_t task,
                                                 const char* name, int64_t slide, uint64_t phdr,
                                                 uint32_t phnum) {
    memset(image, 0, sizeof(*image));
    image->task = task;
    image->name = name;
    image->slide = slide;
    // The fields above are set before this check, so a rejected image still carries its task, name
    // and slide.
    if (phnum == 0 || phnum > kMaxProgramHeaders) {
        return RUDERIZOR_EINVAL;
    }
    ruderizor_async_mobject headers;
    ruderizor_error_t error =
        ruderizor_async_mobject_init(&headers, task, phdr, uint64_t{phnum} * sizeof(Elf64_Phdr), true);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    const auto* phdrs = reinterpret_cast<const Elf64_Phdr*>(headers.address);
    uint64_t base = slide;
    bool haveHeader = false;
    uint64_t textEnd = 0;
    uint64_t ehFrameHdr = 0;
    uint64_t ehFrameHdrSize = 0;
    uint64_t dynamic = 0;
    uint64_t dynamicSize = 0;
    for (uint32_t i = 0; i < phnum; ++i) {
        Elf64_Phdr header;
        memcpy(&header, &phdrs[i], sizeof(header));
        uint64_t start = static_cast<uint64_t>(slide) + header.p_vaddr;
        if (header.p_type == PT_LOAD) {
            // Only the first segment that maps file offset 0 is taken; its loaded address becomes
            // base, where the ELF header is read.
            if (header.p_offset == 0 && !haveHeader) {
                base = start;
                haveHeader = true;
            }
            // textEnd is the highest end among executable segments, so size leaves out any segment
            // placed after the last executable one.
            if ((header.p_flags & PF_X) && start + header.p_memsz > textEnd) {
                textEnd = start + header.p_memsz;
            }
        } else if (header.p_type == PT_GNU_EH_FRAME) {
            ehFrameHdr = start;
            ehFrameHdrSize = header.p_memsz;
        } else if (header.p_type == PT_DYNAMIC) {
            dynamic = start;
            dynamicSize = header.p_memsz;
        }
    }
    // Fails when no segment maps the header, or when no executable segment ends above it (textEnd
    // stays 0).
    if (!haveHeader || textEnd <= base) {
        ruderizor_async_mobject_free(&headers);
        return RUDERIZOR_EINVALID_DATA;
    }
    unsigned char ident[EI_NIDENT] = {};
    uint16_t machine = 0;
    error = ruderizor_async_task_memcpy(task, base, 0, ident, sizeof(ident));
    if (error == RUDERIZOR_ESUCCESS) {
        error = ruderizor_async_task_memcpy(task, base, offsetof(Elf64_Ehdr, e_machine), &machine, 2);
    }
    if (error != RUDERIZOR_ESUCCESS) {
        ruderizor_async_mobject_free(&headers);
        return error;
    }
    if (memcmp(ident, ELFMAG, SELFMAG) != 0) {
        ruderizor_async_mobject_free(&headers);
        return RUDERIZOR_EINVALID_DATA;
    }
    if (ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != ELFDATA2LSB) {
        ruderizor_async_mobject_free(&headers);
        return RUDERIZOR_ENOTSUP;
    }
    image->header_address = base;
    image->size = textEnd - base;
    image->is64 = true;
    image->byteorder = ruderizor_async_byteorder_direct();
    image->machine = machine;
    // Any other machine leaves cpu_type and cpu_subtype 0 from the memset.
    if (machine == EM_X86_64) {
        image->cpu_type = 0x01000007;
        image->cpu_subtype = 3;
    } else if (machine == EM_386) {
        image->cpu_type = 7;
        image->cpu_subtype = 3;
    }
    for (uint32_t i = 0; i < phnum; ++i) {
        Elf64_Phdr header;
        memcpy(&header, &phdrs[i], sizeof(header));
        // Only the first build-id found is kept; once build_id_length is set, later notes are
        // skipped.
        if (header.p_type == PT_NOTE && image->build_id_length == 0) {
            readBuildId(image, static_cast<uint64_t>(slide) + header.p_vaddr, header.p_memsz);
        }
    }
    ruderizor_eh_frame_hdr_info hdr;
    if (ehFrameHdr != 0 &&
        ruderizor_eh_frame_hdr_read(task, ehFrameHdr, ehFrameHdrSize, &hdr) == RUDERIZOR_ESUCCESS) {
        // .eh_frame is bounded by the end of the loaded segment holding it.
        for (uint32_t i = 0; i < phnum; ++i) {
            Elf64_Phdr header;
            memcpy(&header, &phdrs[i], sizeof(header));
            uint64_t start = static_cast<uint64_t>(slide) + header.p_vaddr;
            // The header's values are recorded only when .eh_frame lies inside a PT_LOAD segment,
            // whose end becomes eh_frame_end.
            if (header.p_type == PT_LOAD && hdr.eh_frame >= start && hdr.eh_frame < start + header.p_memsz) {
                image->eh_frame_hdr = ehFrameHdr;
                image->eh_frame_hdr_size = ehFrameHdrSize;
                image->eh_frame = hdr.eh_frame;
                image->eh_frame_end = start + header.p_memsz;
                image->search_table = hdr.table;
                image->search_table_count = hdr.count;
            }
        }
    }
    ruderizor_async_mobject_free(&headers);
    if (dynamic != 0) {
        readDynamic(image, dynamic, dynamicSize);
    }
    return RUDERIZOR_ESUCCESS;
}

bool ruderizor_async_elf_image_contains_address(const ruderizor_async_elf_image* image, uint64_t address) {
    return address >= image->header_address && address - image->header_address < image->size;
}

ruderizor_error_t ruderizor_async_elf_image_find_symbol_by_pc(const ruderizor_async_elf_image* image,
                                                              uint64_t address,
                                                              ruderizor_symbol_callback callback,
                                                              void* context) {
    if (image->symtab == 0 || image->symbol_count == 0) {
        return RUDERIZOR_ENOTFOUND;
    }
    ruderizor_async_mobject symbols;
    if (ruderizor_async_mobject_init(&symbols, image->task, image->symtab,
                                     image->symbol_count * sizeof(Elf64_Sym), false) != RUDERIZOR_ESUCCESS) {
        return RUDERIZOR_ENOTFOUND;
    }
    uint64_t count = symbols.length / sizeof(Elf64_Sym);
    // Symbol values are file addresses, so the slide is taken back off: with slide 0x7f0000000000,
    // pc 0x7f0000001234 is compared as 0x1234.
    uint64_t fileAddress = address - static_cast<uint64_t>(image->slide);
    bool found = false;
    Elf64_Sym best{};
    for (uint64_t i = 0; i < count; ++i) {
        Elf64_Sym symbol;
        memcpy(&symbol, symbols.address + i * sizeof(Elf64_Sym), sizeof(symbol));
        unsigned type = ELF64_ST_TYPE(symbol.st_info);
        if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC) ||
            symbol.st_value > fileAddress) {
            continue;
        }
        // An equal start keeps the entry found first.
        if (!found || symbol.st_value > best.st_value) {
            best = symbol;
            found = true;
        }
    }
    ruderizor_async_mobject_free(&symbols);
    // The nearest symbol below the address ends where its size says: the
    // code after it, a local function most often, has no dynamic symbol and
    // must not take its name. A symbol that names no size reaches the next.
    if (!found || best.st_name >= image->strtab_size ||
        (best.st_size != 0 && fileAddress - best.st_value >= best.st_size)) {
        // A symbol at 0x1000 of size 0x20 covers 0x1000 through 0x101f, so file address 0x1020
        // lands here, as does a name offset outside the string table.
        return RUDERIZOR_ENOTFOUND;
    }
    char name[kMaxSymbolName + 1] = {};
    // available is what the string table holds from the name's offset on; at most kMaxSymbolName
    // bytes of it are read, which leaves room for the terminator.
    uint64_t available = image->strtab_size - best.st_name;
    size_t length = available < kMaxSymbolName ? available : kMaxSymbolName;
    // A name may run up to the end of the table; reads stop at what is there.
    while (length > 0 &&
           ruderizor_async_task_memcpy(image->task, image->strtab, static_cast<int64_t>(best.st_name), name,
                                       length) != RUDERIZOR_ESUCCESS) {
        // A failed read is retried at half the length (255, 127, 63 and so on) until one succeeds
        // or length reaches 0.
        length /= 2;
    }
    name[length] = '\0';
    // A read that covered all of the table's remaining bytes without finding a terminator means
    // the name runs off the table, which is an error. A name cut at kMaxSymbolName is still
    // reported, truncated.
    if (strnlen(name, length) == length && length == available) {
        return RUDERIZOR_EINVAL;
    }
    // The callback gets the symbol's loaded start (file value plus slide) and a name in this stack
    // buffer, which lives only as long as the call.
    callback(best.st_value + static_cast<uint64_t>(image->slide), name, context);
    return RUDERIZOR_ESUCCESS;
}

ruderizor_error_t ruderizor_async_find_symbol(const ruderizor_async_elf_image* image, uint32_t strategy,
                                              uint64_t address, ruderizor_symbol_callback callback,
                                              void* context) {
    // Only the symbol-table bit leads to a lookup; a strategy without it answers
    // RUDERIZOR_ENOTFOUND.
    if (strategy & kSymbolStrategySymbolTable) {
        return ruderizor_async_elf_image_find_symbol_by_pc(image, address, callback, context);
    }
    return RUDERIZOR_ENOTFOUND;
}

}  // namespace ruderizor
