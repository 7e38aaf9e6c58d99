/*
 * Builds .eh_frame or .debug_frame sections in memory, each one CIE followed by FDEs, and unwinds
 * fake x86-64 thread states with them. Each thread state points rsp at a local Stack of eight
 * known words. buildSection lays out the entries, findAndUnwind finds the FDE covering a pc and
 * runs the call frame program, and the tests compare the caller's rip, rsp (the CFA) and rbp with
 * stack words. Further tests cover FDE range bounds, augmentations and pointer encodings,
 * .debug_frame CIE pointers, an empty section and the 32-bit form. The last test goes through an
 * .eh_frame_hdr search table and checks that caller frames are looked up one byte before their pc.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RUDERizorReporter/DwarfFrameReader.h"
#include "tests/RUDERizorReporter/CfiBytes.h"

namespace {

using namespace ruderizor;
using namespace ruderizor::ZS::async;
using testing_support::CfiBytes;

// DW_EH_PE_pcrel (0x10) combined with DW_EH_PE_sdata4 (0x0b): a signed 4-byte value added to the
// address of the field that holds it.
constexpr uint8_t kPcRelSData4 = 0x1b;

// A CIE and its FDEs, laid out as .eh_frame (or .debug_frame) would be.
struct CieSpec {
    // dataAlign scales DW_CFA_offset operands, so offset 1 means CFA - 8; register 16 is the
    // x86-64 DWARF number for the return address.
    std::string augmentation = "zR";
    int64_t dataAlign = -8;
    uint64_t returnAddressRegister = 16;
    uint8_t pointerEncoding = kPcRelSData4;
    // The CFA is rsp + 8 and the return address lies just below it.
    std::vector<uint8_t> initial = {DW_CFA_def_cfa, 7, 8, DW_CFA_offset | 16, 1};
};

// startOffset is counted from kFunctions; augmentationData is written only when the CIE's
// augmentation begins with 'z'.
struct FdeSpec {
    uint64_t startOffset;
    uint64_t range;
    std::vector<uint8_t> instructions;
    std::vector<uint8_t> augmentationData;
};

// Functions "live" at `kFunctions` past the section's start; they are never
// run, only looked up.
constexpr uint64_t kFunctions = 0x10000;

// cieOffset and fdeOffsets are the byte offsets of each entry's length field inside `bytes`;
// functions() turns kFunctions into an absolute address.
struct Section {
    CfiBytes bytes;
    size_t cieOffset = 0;
    std::vector<size_t> fdeOffsets;
    uint64_t functions() const { return bytes.address() + kFunctions; }
};

// Writes a zero length as a placeholder and returns its offset for endEntry to patch.
size_t beginEntry(CfiBytes& bytes) {
    size_t at = bytes.size();
    bytes.u32(0);
    return at;
}

// Pads with DW_CFA_nop until the entry, length field included, is a multiple of 8 bytes, then
// stores the length without its own 4 bytes. Example: an entry of 21 bytes grows to 24 and gets
// length 20.
void endEntry(CfiBytes& bytes, size_t at) {
    while ((bytes.size() - at) % 8 != 0) {
        bytes.u8(DW_CFA_nop);
    }
    bytes.patch32(at, static_cast<uint32_t>(bytes.size() - at - 4));
}

// The CIE id is 0 in .eh_frame and 0xffffffff in .debug_frame, with version 1 and code alignment
// 1. With 'z', each letter adds its augmentation data: R the pointer encoding, L an LSDA encoding,
// P an 8-byte personality pointer.
void buildSection(Section& section, const CieSpec& cie, const std::vector<FdeSpec>& fdes,
                  bool debugFrame = false) {
    CfiBytes& b = section.bytes;
    // Done before the first write: pc-relative fields below are computed from b.address(field), so
    // those addresses must already be final.
    b.freeze(8192);
    section.cieOffset = beginEntry(b);
    b.u32(debugFrame ? 0xffffffffu : 0)
        .u8(1)
        .text(cie.augmentation)
        .uleb(1)
        .sleb(cie.dataAlign)
        .uleb(cie.returnAddressRegister);
    if (!cie.augmentation.empty() && cie.augmentation[0] == 'z') {
        CfiBytes data;
        for (char letter : cie.augmentation.substr(1)) {
            if (letter == 'R')
                data.u8(cie.pointerEncoding);
            if (letter == 'L')
                data.u8(kPcRelSData4);
            if (letter == 'P')
                data.u8(DW_EH_PE_udata8).u64(0x5150);
        }
        b.uleb(data.size());
        for (size_t i = 0; i < data.size(); ++i) b.u8(data.data()[i]);
    }
    for (uint8_t byte : cie.initial) b.u8(byte);
    endEntry(b, section.cieOffset);

    bool zAugmented = !cie.augmentation.empty() && cie.augmentation[0] == 'z';
    // Only "zR" with the pc-relative encoding gets real 4-byte start addresses; without 'z' the
    // FDE holds absolute 8-byte start and range.
    bool pcRelative =
        zAugmented && cie.augmentation.find('R') != std::string::npos && cie.pointerEncoding == kPcRelSData4;
    for (const FdeSpec& fde : fdes) {
        size_t at = beginEntry(b);
        section.fdeOffsets.push_back(at);
        size_t pointerField = b.size();
        // .debug_frame points at its CIE by offset from the section start; .eh_frame by the
        // distance back from this field to the CIE.
        b.u32(static_cast<uint32_t>(debugFrame ? section.cieOffset : pointerField - section.cieOffset));
        uint64_t start = section.functions() + fde.startOffset;
        if (pcRelative) {
            size_t field = b.size();
            // The stored value is the function's start minus the field's own address, cut to 32
            // bits, as kPcRelSData4 requires.
            b.u32(static_cast<uint32_t>(static_cast<int32_t>(start - b.address(field))));
            b.u32(static_cast<uint32_t>(fde.range));
        } else if (zAugmented) {
            // An encoding the reader refuses: the fields only need to exist.
            b.u32(0).u32(static_cast<uint32_t>(fde.range));
        } else {
            b.u64(start).u64(fde.range);
        }
        if (zAugmented) {
            b.uleb(fde.augmentationData.size());
            for (uint8_t byte : fde.augmentationData) b.u8(byte);
        }
        for (uint8_t byte : fde.instructions) b.u8(byte);
        endEntry(b, at);
    }
}

// rsp is set to at(0), so the standard CFA rsp + 8 is at(1) and the return address at CFA - 8 is
// words[0].
struct Stack {
    uint64_t words[8] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
    uint64_t at(size_t index) const { return reinterpret_cast<uint64_t>(&words[index]); }
};

// rbp (DWARF 6) and rbx (DWARF 3) get recognizable values, so a rule copying rbx into rbp shows up
// as 0xB0B0.
ruderizor_async_thread_state frameAt(uint64_t pc, const Stack& stack) {
    ruderizor_async_thread_state state;
    ruderizor_async_thread_state_init_for_cpu(&state, kCpuTypeX86_64);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RIP, pc);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RSP, stack.at(0));
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RBP, 0x9999);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RBX, 0xB0B0);
    return state;
}

struct Unwound {
    ruderizor_error_t error;
    ruderizor_async_thread_state next;
};

// The reader treats the section as 64-bit; the located FDE is freed only after a successful
// lookup, since a failed one returns early.
Unwound findAndUnwind(const Section& section, uint64_t pc, const ruderizor_async_thread_state& current,
                      bool debugFrame = false) {
    ruderizor_async_dwarf_frame_reader reader;
    ruderizor_async_dwarf_frame_reader_init(&reader, getpid(), section.bytes.address(), section.bytes.size(),
                                            ruderizor_async_byteorder_direct(), true, debugFrame);
    Unwound result{};
    dwarf_located_fde located;
    result.error = ruderizor_async_dwarf_frame_reader_find_fde<uint64_t>(&reader, 0, pc, &located);
    if (result.error != RUDERIZOR_ESUCCESS) {
        return result;
    }
    result.error =
        ruderizor_async_dwarf_unwind<uint64_t, int64_t>(&reader, &located, pc, &current, &result.next);
    dwarf_located_fde_free(&located);
    return result;
}

// 0xDEAD marks a register the state has no value for, so a missing rip or rsp fails the comparison
// instead of reading garbage.
uint64_t reg(const ruderizor_async_thread_state& state, uint32_t number) {
    return ruderizor_async_thread_state_has_reg(&state, number)
               ? ruderizor_async_thread_state_read_reg(&state, number)
               : 0xDEAD;
}

TEST(DwarfFrameReader, CallFrameProgramsGiveTheCallersRegisters) {
    struct Row {
        const char* name;
        std::vector<uint8_t> initial;
        std::vector<uint8_t> instructions;
        uint64_t pcOffset;
        ruderizor_error_t error;
        // Indices into the stack for rip and rsp (rsp: the word the CFA
        // points at); rbp as a value.
        size_t ripWord;
        size_t cfaWord;
        uint64_t rbp;
    };
    const std::vector<uint8_t> standard = CieSpec().initial;
    Stack stack;
    const uint64_t stackBase = stack.at(0);
    // Worked row "after push rbp": 0x41 advances one byte, so at pc offset 4 the CFA is rsp + 16 =
    // at(2), rip is read at CFA - 8 = words[1], and rbp at CFA - 16 = words[0], 0x1111. In the
    // remembered range at offset 2 the CFA becomes rsp + 32 = at(4), giving words[3] and rbp
    // 0x3333. From offset 3 restore_state brings back rsp + 16. The remember stack takes five
    // states, so a sixth gives ENOMEM.
    const Row rows[] = {
        {"the CIE's rules alone", standard, {}, 0, RUDERIZOR_ESUCCESS, 0, 1, 0x9999},
        {"after push rbp",
         standard,
         {0x41, DW_CFA_def_cfa_offset, 16, DW_CFA_offset | 6, 2},
         4,
         RUDERIZOR_ESUCCESS,
         1,
         2,
         0x1111},
        {"before the advance",
         standard,
         {0x41, DW_CFA_def_cfa_offset, 16, DW_CFA_offset | 6, 2},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         0x9999},
        {"inside a remembered range",
         standard,
         {0x41, DW_CFA_def_cfa_offset, 16, DW_CFA_offset | 6, 2, 0x41, DW_CFA_remember_state,
          DW_CFA_def_cfa_offset, 32, 0x41, DW_CFA_restore_state},
         2,
         RUDERIZOR_ESUCCESS,
         3,
         4,
         0x3333},
        {"after the restored range",
         standard,
         {0x41, DW_CFA_def_cfa_offset, 16, DW_CFA_offset | 6, 2, 0x41, DW_CFA_remember_state,
          DW_CFA_def_cfa_offset, 32, 0x41, DW_CFA_restore_state},
         3,
         RUDERIZOR_ESUCCESS,
         1,
         2,
         0x1111},
        {"GCC's argument size is skipped",
         standard,
         {DW_CFA_GNU_args_size, 16},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         0x9999},
        {"an expression CFA",
         {DW_CFA_def_cfa_expression, 2, 0x77, 8, DW_CFA_offset | 16, 1},
         {},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         0x9999},
        {"a value expression",
         standard,
         {DW_CFA_val_expression, 6, 2, 0x77, 0},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         stackBase},
        {"a register rule", standard, {DW_CFA_register, 6, 3}, 0, RUDERIZOR_ESUCCESS, 0, 1, 0xB0B0},
        {"restoring a register the CIE left alone removes only it",
         standard,
         {DW_CFA_offset | 6, 2, DW_CFA_restore_extended, 6},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         0x9999},
        {"no CFA rule", {DW_CFA_offset | 16, 1}, {}, 0, RUDERIZOR_EINVAL, 0, 0, 0},
        {"six remembered states",
         standard,
         {DW_CFA_remember_state, DW_CFA_remember_state, DW_CFA_remember_state, DW_CFA_remember_state,
          DW_CFA_remember_state, DW_CFA_remember_state},
         0,
         RUDERIZOR_ENOMEM,
         0,
         0,
         0},
        {"five remembered states",
         standard,
         {DW_CFA_remember_state, DW_CFA_remember_state, DW_CFA_remember_state, DW_CFA_remember_state,
          DW_CFA_remember_state},
         0,
         RUDERIZOR_ESUCCESS,
         0,
         1,
         0x9999},
        {"restoring with nothing remembered", standard, {DW_CFA_restore_state}, 0, RUDERIZOR_EINVAL, 0, 0, 0},
        {"a vendor opcode", standard, {0x2d}, 0, RUDERIZOR_ENOTSUP, 0, 0, 0},
        {"the same value of a register without one",
         standard,
         {DW_CFA_same_value, 12},
         0,
         RUDERIZOR_ENOTFOUND,
         0,
         0,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CieSpec cie;
        cie.initial = row.initial;
        Section section;
        // Each row gets a fresh section with one FDE covering 0x40 bytes from kFunctions, and the
        // pc is taken inside it.
        buildSection(section, cie, {{0, 0x40, row.instructions, {}}});
        Unwound unwound = findAndUnwind(section, section.functions() + row.pcOffset,
                                        frameAt(section.functions() + row.pcOffset, stack));
        ASSERT_EQ(unwound.error, row.error);
        if (row.error != RUDERIZOR_ESUCCESS) {
            continue;
        }
        EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RIP), stack.words[row.ripWord]);
        EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RSP), stack.at(row.cfaWord));
        EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RBP), row.rbp);
        // Registers a callee may change are gone in the caller.
        EXPECT_FALSE(ruderizor_async_thread_state_has_reg(&unwound.next, RUDERIZOR_X86_64_RAX));
    }
}

// Two FDEs cover [0, 0x20) and [0x20, 0x40); the second sets CFA = rsp + 24, so its return address
// is words[2]. Offset 0x40 lies past both ends and finds nothing.
TEST(DwarfFrameReader, FdeSearchCoversStartUpToButNotIncludingTheEnd) {
    Section section;
    buildSection(section, CieSpec(), {{0, 0x20, {}, {}}, {0x20, 0x20, {DW_CFA_def_cfa_offset, 24}, {}}});
    Stack stack;
    struct Row {
        uint64_t pcOffset;
        ruderizor_error_t error;
        size_t ripWord;
    };
    for (const Row& row : {Row{0x1f, RUDERIZOR_ESUCCESS, 0}, Row{0x20, RUDERIZOR_ESUCCESS, 2},
                           Row{0x3f, RUDERIZOR_ESUCCESS, 2}, Row{0x40, RUDERIZOR_ENOTFOUND, 0}}) {
        SCOPED_TRACE(row.pcOffset);
        uint64_t pc = section.functions() + row.pcOffset;
        Unwound unwound = findAndUnwind(section, pc, frameAt(pc, stack));
        ASSERT_EQ(unwound.error, row.error);
        if (row.error == RUDERIZOR_ESUCCESS) {
            EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RIP), stack.words[row.ripWord]);
        }
    }
}

// The "zPLR" row fills the FDE's augmentation data with restore_state opcodes, which fail when
// nothing was remembered; success shows the data is skipped by its length. No 'z' and every
// pointer encoding but pc-relative give ENOTSUP.
TEST(DwarfFrameReader, AugmentationsAndEncodings) {
    Stack stack;
    struct Row {
        const char* name;
        std::string augmentation;
        uint8_t pointerEncoding;
        // Bytes that would break the walk if they were read as instructions.
        std::vector<uint8_t> augmentationData;
        ruderizor_error_t error;
    };
    const Row rows[] = {
        {"pc-relative signed 4-byte pointers", "zR", kPcRelSData4, {}, RUDERIZOR_ESUCCESS},
        {"the FDE's LSDA pointer is skipped",
         "zPLR",
         kPcRelSData4,
         {DW_CFA_restore_state, DW_CFA_restore_state, DW_CFA_restore_state, DW_CFA_restore_state},
         RUDERIZOR_ESUCCESS},
        {"an augmentation without 'z'", "eh", kPcRelSData4, {}, RUDERIZOR_ENOTSUP},
        {"data-relative pointers need a base nobody sets", "zR", 0x3b, {}, RUDERIZOR_ENOTSUP},
        {"text-relative pointers likewise", "zR", 0x2b, {}, RUDERIZOR_ENOTSUP},
        {"function-relative pointers likewise", "zR", 0x4b, {}, RUDERIZOR_ENOTSUP},
        {"aligned pointers likewise", "zR", 0x50, {}, RUDERIZOR_ENOTSUP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CieSpec cie;
        cie.augmentation = row.augmentation;
        cie.pointerEncoding = row.pointerEncoding;
        Section section;
        buildSection(section, cie, {{0, 0x40, {}, row.augmentationData}});
        uint64_t pc = section.functions() + 8;
        Unwound unwound = findAndUnwind(section, pc, frameAt(pc, stack));
        ASSERT_EQ(unwound.error, row.error);
        if (row.error == RUDERIZOR_ESUCCESS) {
            EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RIP), stack.words[0]);
        }
    }
}

// With an empty augmentation the FDE holds absolute 8-byte start and range; at offset 4 the CFA is
// rsp + 16, so rip comes from words[1].
TEST(DwarfFrameReader, DebugFrameEntriesCountFromTheSectionStart) {
    CieSpec cie;
    cie.augmentation = "";
    Section section;
    buildSection(section, cie, {{0, 0x40, {DW_CFA_def_cfa_offset, 16}, {}}}, true);
    Stack stack;
    uint64_t pc = section.functions() + 4;
    Unwound unwound = findAndUnwind(section, pc, frameAt(pc, stack), true);
    ASSERT_EQ(unwound.error, RUDERIZOR_ESUCCESS);
    EXPECT_EQ(reg(unwound.next, RUDERIZOR_X86_64_RIP), stack.words[1]);
    // Read as .eh_frame, the same bytes hold no FDE that parses.
    EXPECT_NE(findAndUnwind(section, pc, frameAt(pc, stack), false).error, RUDERIZOR_ESUCCESS);
}

// A section of zero bytes is rejected as EINVAL before any FDE is read.
TEST(DwarfFrameReader, AnEmptySectionIsInvalid) {
    uint64_t nothing = 0;
    ruderizor_async_dwarf_frame_reader reader;
    ruderizor_async_dwarf_frame_reader_init(&reader, getpid(), reinterpret_cast<uint64_t>(&nothing), 0,
                                            ruderizor_async_byteorder_direct(), true, false);
    dwarf_located_fde located;
    EXPECT_EQ(ruderizor_async_dwarf_frame_reader_find_fde<uint64_t>(&reader, 0, 0x1000, &located),
              RUDERIZOR_EINVAL);
}

TEST(DwarfFrameReader, TheThirtyTwoBitFormUsesItsOwnRegisterNumbersAndWidth) {
    // 32-bit addresses need memory below 4 GiB.
    void* low = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(low, MAP_FAILED);
    auto* words = static_cast<uint32_t*>(low);
    words[0] = 0x2468;
    words[1] = 0x1357;
    uint64_t stack = reinterpret_cast<uint64_t>(low);

    // esp is 4 and eip 8; after push ebp the CFA is esp + 8.
    CfiBytes& b = *new CfiBytes();
    b.freeze(256);
    size_t cie = beginEntry(b);
    // CIE: data alignment -4, return address in register 8 (eip), CFA = esp + 4, eip at CFA - 4.
    // FDE: absolute start 0x1000, range 0x40; after one byte the CFA is esp + 8 and ebp (5) lies
    // at CFA - 8.
    b.u32(0).u8(1).text("").uleb(1).sleb(-4).uleb(8).raw({DW_CFA_def_cfa, 4, 4, DW_CFA_offset | 8, 1});
    endEntry(b, cie);
    size_t fde = beginEntry(b);
    b.u32(static_cast<uint32_t>(b.size() - cie))
        .u32(0x1000)
        .u32(0x40)
        .raw({0x41, DW_CFA_def_cfa_offset, 8, DW_CFA_offset | 5, 2});
    endEntry(b, fde);

    ruderizor_async_dwarf_frame_reader reader;
    // false selects the 32-bit form. At pc 0x1004 the CFA is stack + 8, so eip is words[1]
    // (0x1357) and ebp words[0] (0x2468).
    ruderizor_async_dwarf_frame_reader_init(&reader, getpid(), b.address(), b.size(),
                                            ruderizor_async_byteorder_direct(), false, false);
    dwarf_located_fde located;
    ASSERT_EQ(ruderizor_async_dwarf_frame_reader_find_fde<uint32_t>(&reader, 0, 0x1004, &located),
              RUDERIZOR_ESUCCESS);
    ruderizor_async_thread_state current;
    ruderizor_async_thread_state_init_for_cpu(&current, kCpuTypeX86);
    ruderizor_async_thread_state_write_reg(&current, RUDERIZOR_X86_EIP, 0x1004);
    ruderizor_async_thread_state_write_reg(&current, RUDERIZOR_X86_ESP, stack);
    ruderizor_async_thread_state next;
    ASSERT_EQ((ruderizor_async_dwarf_unwind<uint32_t, int32_t>(&reader, &located, 0x1004, &current, &next)),
              RUDERIZOR_ESUCCESS);
    dwarf_located_fde_free(&located);
    EXPECT_EQ(ruderizor_async_thread_state_read_reg(&next, RUDERIZOR_X86_EIP), 0x1357u);
    EXPECT_EQ(ruderizor_async_thread_state_read_reg(&next, RUDERIZOR_X86_EBP), 0x2468u);
    EXPECT_EQ(ruderizor_async_thread_state_read_reg(&next, RUDERIZOR_X86_ESP), stack + 8);
    munmap(low, 4096);
    delete &b;
}

// Two adjacent functions, the first ending in a call that never returns: its
// return address is the second function's first byte.
struct TwoFunctions {
    Section section;
    ruderizor_async_elf_image image{};
    ruderizor_async_image_list list{};

    TwoFunctions() {
        buildSection(section, CieSpec(), {{0, 0x10, {DW_CFA_def_cfa_offset, 16}, {}}, {0x10, 0x10, {}, {}}});
        // .eh_frame_hdr with its search table, as the linker writes it. Its
        // fields are 32-bit offsets, so it follows the section in the same
        // buffer: two allocations may lie further apart than that (an
        // allocator may keep each size in its own distant region).
        CfiBytes& b = section.bytes;
        const size_t header = b.size();  // where the section ends
        // Header bytes: version 1, eh_frame pointer encoded pc-relative, count as udata4 (0x03),
        // table entries data-relative sdata4 (0x3b), that is, relative to the header's start.
        b.u8(1).u8(kPcRelSData4).u8(0x03).u8(0x3b);
        size_t field = b.size();
        b.u32(static_cast<uint32_t>(b.address() - b.address(field)));
        b.u32(2);
        for (size_t i = 0; i < 2; ++i) {
            // Each table entry pairs a function's start with its FDE's address, both as offsets
            // from the header.
            b.u32(static_cast<uint32_t>(section.functions() + i * 0x10 - b.address(header)));
            b.u32(static_cast<uint32_t>(b.address(section.fdeOffsets[i]) - b.address(header)));
        }
        image.task = getpid();
        image.name = "two functions";
        image.header_address = section.functions();
        image.size = 0x20;
        image.is64 = true;
        image.byteorder = ruderizor_async_byteorder_direct();
        image.eh_frame_hdr = b.address(header);
        image.eh_frame_hdr_size = b.size() - header;
        image.eh_frame = b.address();
        image.eh_frame_end = b.address(header);
        // The table begins after the 4 header bytes, the 4-byte eh_frame pointer and the 4-byte
        // count: 12.
        image.search_table = b.address(header + 12);
        image.search_table_count = 2;
        ruderizor_async_image_list_init(&list, getpid());
        list.images.append(&image);
    }
    // Releases what the image list holds; `image` itself is a member and is not freed here.
    ~TwoFunctions() {
        list.images.free_all();
        delete[] list.reserve;
        delete[] list.reserve_names;
    }
};

// The pc is the second function's first byte. As the first frame (no callee) it is looked up at pc
// and gets rsp + 8 = at(1). Passing a callee state makes it a caller frame, looked up at pc - 1
// inside the first function: CFA rsp + 16 = at(2), rip words[1].
TEST(DwarfFrameReader, CallerFramesAreLookedUpInsideTheCallTheFirstFrameAtItsPc) {
    TwoFunctions functions;
    Stack stack;
    uint64_t boundary = functions.section.functions() + 0x10;
    ruderizor_async_thread_state current = frameAt(boundary, stack);
    ruderizor_async_thread_state callee = frameAt(0x5000, stack);
    ruderizor_async_thread_state next;

    ASSERT_EQ(ruderizor_async_frame_read_dwarf(getpid(), &functions.list, &current, nullptr, &next),
              RUDERIZOR_FRAME_OK);
    EXPECT_EQ(reg(next, RUDERIZOR_X86_64_RSP), stack.at(1));

    ASSERT_EQ(ruderizor_async_frame_read_dwarf(getpid(), &functions.list, &current, &callee, &next),
              RUDERIZOR_FRAME_OK);
    EXPECT_EQ(reg(next, RUDERIZOR_X86_64_RSP), stack.at(2));
    EXPECT_EQ(reg(next, RUDERIZOR_X86_64_RIP), stack.words[1]);

    // 0x100 past the boundary lies beyond the image's 0x20 bytes, so no image covers it and the
    // DWARF reader reports NOT_SUPPORTED.
    ruderizor_async_thread_state outside = frameAt(boundary + 0x100, stack);
    EXPECT_EQ(ruderizor_async_frame_read_dwarf(getpid(), &functions.list, &outside, nullptr, &next),
              RUDERIZOR_FRAME_NOT_SUPPORTED);
}

}  // namespace
