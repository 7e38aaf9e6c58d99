/*
 * Holds the registers of one x86 or x86-64 frame in a fixed-size value and translates register
 * numbers into report names and DWARF numbers. init_for_cpu or init_from_mcontext sets the flavor,
 * and every later call picks the 32- or 64-bit row table and register count from the flavor alone.
 * valid_regs is the only record of which values are present: writes set a bit, the clear calls and
 * keep_callee_saved drop bits, and read_reg never consults it.
 */
#include "RUDERizorReporter/ThreadState.h"

#include <cstring>

namespace ruderizor {
namespace {

// One row per register, at the index of its number in this code's enum, giving the report name and
// the DWARF number.
struct RegisterRow {
    const char* name;
    // -1: the register has no DWARF number.
    int dwarf;
    bool calleeSaved;
};

// Rows follow ruderizor_x86_64_reg in order, so the table index is the register number; rip has no
// DWARF number, so reg_for_dwarf never answers it.
constexpr RegisterRow kRegisters64[RUDERIZOR_X86_64_REG_COUNT] = {
    {"rip", -1, false}, {"rbp", 6, true},   {"rsp", 7, true},      {"rax", 0, false}, {"rbx", 3, true},
    {"rcx", 2, false},  {"rdx", 1, false},  {"rdi", 5, false},     {"rsi", 4, false}, {"r8", 8, false},
    {"r9", 9, false},   {"r10", 10, false}, {"r11", 11, false},    {"r12", 12, true}, {"r13", 13, true},
    {"r14", 14, true},  {"r15", 15, true},  {"rflags", 49, false}, {"cs", 51, false}, {"fs", 54, false},
    {"gs", 55, false},
};

// The i386 psABI numbering: "esp" is 4 and "ebp" 5 in .eh_frame.
constexpr RegisterRow kRegisters32[RUDERIZOR_X86_REG_COUNT] = {
    {"eip", 8, false}, {"ebp", 5, true},      {"esp", 4, true},      {"eax", 0, false},
    {"edx", 2, false}, {"ecx", 1, false},     {"ebx", 3, true},      {"esi", 6, true},
    {"edi", 7, true},  {"eflags", -1, false}, {"trapno", -1, false}, {"cs", -1, false},
    {"ds", -1, false}, {"es", -1, false},     {"fs", -1, false},     {"gs", -1, false},
};

// Only flavor 1 is the 32-bit set; any other value, 0 included, takes the 64-bit tables.
bool is32(const ruderizor_async_thread_state* state) {
    return state->flavor == ruderizor_async_thread_state::kFlavor32;
}

const RegisterRow* rows(const ruderizor_async_thread_state* state) {
    return is32(state) ? kRegisters32 : kRegisters64;
}

}  // namespace

ruderizor_error_t ruderizor_async_thread_state_init_for_cpu(ruderizor_async_thread_state* state,
                                                            int32_t cpu_type) {
    // Zeroing clears valid_regs, exact_pc and the exception fields, so a fresh state has no valid
    // register; an unsupported type returns with this zeroed state.
    memset(state, 0, sizeof(*state));
    state->stack_direction = 2;
    if (cpu_type == kCpuTypeX86) {
        state->greg_size = 4;
        state->flavor = ruderizor_async_thread_state::kFlavor32;
        return RUDERIZOR_ESUCCESS;
    }
    if (cpu_type == kCpuTypeX86_64) {
        state->greg_size = 8;
        state->flavor = ruderizor_async_thread_state::kFlavor64;
        return RUDERIZOR_ESUCCESS;
    }
    return RUDERIZOR_ENOTSUP;
}

void ruderizor_async_thread_state_init_from_mcontext(ruderizor_async_thread_state* state,
                                                     const mcontext_t* mcontext) {
    // Always the 64-bit flavor, so the indices below are x86-64 ones.
    ruderizor_async_thread_state_init_for_cpu(state, kCpuTypeX86_64);
#if defined(__x86_64__)
    const greg_t* g = mcontext->gregs;
    auto u = [](greg_t value) { return static_cast<uint64_t>(value); };
    uint64_t* r = state->regs;
    r[RUDERIZOR_X86_64_RIP] = u(g[REG_RIP]);
    r[RUDERIZOR_X86_64_RBP] = u(g[REG_RBP]);
    r[RUDERIZOR_X86_64_RSP] = u(g[REG_RSP]);
    r[RUDERIZOR_X86_64_RAX] = u(g[REG_RAX]);
    r[RUDERIZOR_X86_64_RBX] = u(g[REG_RBX]);
    r[RUDERIZOR_X86_64_RCX] = u(g[REG_RCX]);
    r[RUDERIZOR_X86_64_RDX] = u(g[REG_RDX]);
    r[RUDERIZOR_X86_64_RDI] = u(g[REG_RDI]);
    r[RUDERIZOR_X86_64_RSI] = u(g[REG_RSI]);
    r[RUDERIZOR_X86_64_R8] = u(g[REG_R8]);
    r[RUDERIZOR_X86_64_R9] = u(g[REG_R9]);
    r[RUDERIZOR_X86_64_R10] = u(g[REG_R10]);
    r[RUDERIZOR_X86_64_R11] = u(g[REG_R11]);
    r[RUDERIZOR_X86_64_R12] = u(g[REG_R12]);
    r[RUDERIZOR_X86_64_R13] = u(g[REG_R13]);
    r[RUDERIZOR_X86_64_R14] = u(g[REG_R14]);
    r[RUDERIZOR_X86_64_R15] = u(g[REG_R15]);
    r[RUDERIZOR_X86_64_RFLAGS] = u(g[REG_EFL]);
    // REG_CSGSFS packs cs, gs and fs as 16-bit fields, low to high.
    uint64_t segments = u(g[REG_CSGSFS]);
    // Example: segments 0x0000000A00000033 gives cs 0x33, gs 0 and fs 0xA.
    r[RUDERIZOR_X86_64_CS] = segments & 0xFFFF;
    r[RUDERIZOR_X86_64_GS] = (segments >> 16) & 0xFFFF;
    r[RUDERIZOR_X86_64_FS] = (segments >> 32) & 0xFFFF;
    state->exception.trapno = static_cast<uint16_t>(g[REG_TRAPNO]);
    state->exception.err = static_cast<uint32_t>(g[REG_ERR]);
    state->exception.faultvaddr = u(g[REG_CR2]);
    // All 64 bits are set, not only the 21 registers, so has_reg answers true for any number below
    // 64.
    state->valid_regs = ~uint64_t{0};
#else
    // Other processors' signal frames are not read: no register is valid.
    static_cast<void>(mcontext);
#endif
}

void ruderizor_async_thread_state_copy(ruderizor_async_thread_state* dest,
                                       const ruderizor_async_thread_state* source) {
    memcpy(dest, source, sizeof(*dest));
}

bool ruderizor_async_thread_state_has_reg(const ruderizor_async_thread_state* state, uint32_t reg) {
    // Numbers of 64 or more answer false before the shift could pass the word's width.
    return reg < 64 && (state->valid_regs & (uint64_t{1} << reg)) != 0;
}

uint64_t ruderizor_async_thread_state_read_reg(const ruderizor_async_thread_state* state, uint32_t reg) {
    // An out-of-range number stops the process with a trap instead of reading past the table; the
    // bound is 16 or 21, depending on the flavor.
    if (reg >= ruderizor_async_thread_state_reg_count(state)) {
        __builtin_trap();
    }
    if (is32(state)) {
        // In the 32-bit set the trap number is kept in exception.trapno, not in regs.
        if (reg == RUDERIZOR_X86_TRAPNO) {
            return state->exception.trapno;
        }
        // Only the low half counts: a stored 0x100000005 reads as 5.
        return state->regs[reg] & 0xFFFFFFFFu;
    }
    return state->regs[reg];
}

void ruderizor_async_thread_state_write_reg(ruderizor_async_thread_state* state, uint32_t reg,
                                            uint64_t value) {
    if (reg >= ruderizor_async_thread_state_reg_count(state)) {
        __builtin_trap();
    }
    if (is32(state)) {
        if (reg == RUDERIZOR_X86_TRAPNO) {
            state->exception.trapno = static_cast<uint16_t>(value);
        } else {
            state->regs[reg] = value & 0xFFFFFFFFu;
        }
    } else {
        state->regs[reg] = value;
    }
    // Every write marks its register valid, the trap number included.
    state->valid_regs |= uint64_t{1} << reg;
}

void ruderizor_async_thread_state_clear_reg(ruderizor_async_thread_state* state, uint32_t reg) {
    if (reg < 64) {
        state->valid_regs &= ~(uint64_t{1} << reg);
    }
}

void ruderizor_async_thread_state_clear_all(ruderizor_async_thread_state* state) {
    state->valid_regs = 0;
}

void ruderizor_async_thread_state_keep_callee_saved(ruderizor_async_thread_state* state) {
    // The mask comes from the flavor's table: bits 1, 2, 4 and 13 to 16 (rbp, rsp, rbx, r12 to
    // r15) for x86-64, and bits 1, 2, 6, 7 and 8 (ebp, esp, ebx, esi, edi) for x86.
    uint64_t keep = 0;
    const RegisterRow* table = rows(state);
    for (uint32_t reg = 0; reg < ruderizor_async_thread_state_reg_count(state); ++reg) {
        if (table[reg].calleeSaved) {
            keep |= uint64_t{1} << reg;
        }
    }
    // Every other bit, those above the register count included, is cleared; the values in regs
    // stay but no longer count.
    state->valid_regs &= keep;
}

uint32_t ruderizor_async_thread_state_reg_count(const ruderizor_async_thread_state* state) {
    return is32(state) ? uint32_t{RUDERIZOR_X86_REG_COUNT} : uint32_t{RUDERIZOR_X86_64_REG_COUNT};
}

const char* ruderizor_async_thread_state_reg_name(const ruderizor_async_thread_state* state, uint32_t reg) {
    if (reg >= ruderizor_async_thread_state_reg_count(state)) {
        __builtin_trap();
    }
    return rows(state)[reg].name;
}

uint64_t ruderizor_async_thread_state_greg_size(const ruderizor_async_thread_state* state) {
    return state->greg_size;
}

uint32_t ruderizor_async_thread_state_stack_direction(const ruderizor_async_thread_state* state) {
    return state->stack_direction;
}

bool ruderizor_async_thread_state_reg_for_dwarf(const ruderizor_async_thread_state* state, uint64_t dwarf_reg,
                                                uint32_t* reg) {
    // A linear scan that answers the first row with that DWARF number; rows marked -1 never match.
    // Example: DWARF 7 gives 2 (rsp) for x86-64, and DWARF 4 gives 2 (esp) for x86.
    const RegisterRow* table = rows(state);
    for (uint32_t candidate = 0; candidate < ruderizor_async_thread_state_reg_count(state); ++candidate) {
        if (table[candidate].dwarf >= 0 && static_cast<uint64_t>(table[candidate].dwarf) == dwarf_reg) {
            *reg = candidate;
            return true;
        }
    }
    return false;
}

bool ruderizor_async_thread_state_dwarf_for_reg(const ruderizor_async_thread_state* state, uint32_t reg,
                                                uint64_t* dwarf_reg) {
    // False, with dwarf_reg left alone, for a number past the count or for a row without a DWARF
    // number such as rip or eflags.
    if (reg >= ruderizor_async_thread_state_reg_count(state) || rows(state)[reg].dwarf < 0) {
        return false;
    }
    *dwarf_reg = static_cast<uint64_t>(rows(state)[reg].dwarf);
    return true;
}

}  // namespace ruderizor
