#pragma once

#include <sys/ucontext.h>

#include <cstdint>

#include "RUDERizorReporter/RUDERizorError.h"

namespace ruderizor {

// CPU types as the report records them (the Mach-O numbers the format keeps).
inline constexpr int32_t kCpuTypeX86 = 7;
inline constexpr int32_t kCpuTypeX86_64 = 0x01000007;

// Register numbers shared by the unwinders, the cursor and the report writer.
// 0 is always the program counter, 1 the frame pointer, 2 the stack pointer.
enum ruderizor_x86_64_reg : uint32_t {
    RUDERIZOR_X86_64_RIP = 0,
    RUDERIZOR_X86_64_RBP,
    RUDERIZOR_X86_64_RSP,
    RUDERIZOR_X86_64_RAX,
    RUDERIZOR_X86_64_RBX,
    RUDERIZOR_X86_64_RCX,
    RUDERIZOR_X86_64_RDX,
    RUDERIZOR_X86_64_RDI,
    RUDERIZOR_X86_64_RSI,
    RUDERIZOR_X86_64_R8,
    RUDERIZOR_X86_64_R9,
    RUDERIZOR_X86_64_R10,
    RUDERIZOR_X86_64_R11,
    RUDERIZOR_X86_64_R12,
    RUDERIZOR_X86_64_R13,
    RUDERIZOR_X86_64_R14,
    RUDERIZOR_X86_64_R15,
    RUDERIZOR_X86_64_RFLAGS,
    RUDERIZOR_X86_64_CS,
    RUDERIZOR_X86_64_FS,
    RUDERIZOR_X86_64_GS,
    RUDERIZOR_X86_64_REG_COUNT,
};

enum ruderizor_x86_32_reg : uint32_t {
    RUDERIZOR_X86_EIP = 0,
    RUDERIZOR_X86_EBP,
    RUDERIZOR_X86_ESP,
    RUDERIZOR_X86_EAX,
    RUDERIZOR_X86_EDX,
    RUDERIZOR_X86_ECX,
    RUDERIZOR_X86_EBX,
    RUDERIZOR_X86_ESI,
    RUDERIZOR_X86_EDI,
    RUDERIZOR_X86_EFLAGS,
    RUDERIZOR_X86_TRAPNO,
    RUDERIZOR_X86_CS,
    RUDERIZOR_X86_DS,
    RUDERIZOR_X86_ES,
    RUDERIZOR_X86_FS,
    RUDERIZOR_X86_GS,
    RUDERIZOR_X86_REG_COUNT,
};

// The register values of one frame. Fixed size and copied by value, so that
// unwinders can keep several on the stack of a signal handler. Which set it
// holds is decided by the flavor: 1 is the 32-bit set, anything else the
// 64-bit one.
struct ruderizor_async_thread_state {
    static constexpr uint32_t kFlavor32 = 1;
    static constexpr uint32_t kFlavor64 = 4;
    // 1: the stack grows up; 2: it grows down (every initialiser sets 2).
    uint32_t stack_direction;
    uint64_t greg_size;
    // Bit n set: register n holds a value.
    uint64_t valid_regs;
    uint32_t flavor;
    uint64_t regs[RUDERIZOR_X86_64_REG_COUNT];
    // What the CPU said about the fault: trap number, error code, and the
    // address that faulted (CR2).
    struct {
        uint16_t trapno;
        uint32_t err;
        uint64_t faultvaddr;
    } exception;
    // The program counter is where the frame stopped, not a return address:
    // set for the caller of a signal frame, whose instruction was interrupted.
    bool exact_pc;
};

// Zeroes `state` for a CPU type: kCpuTypeX86 or kCpuTypeX86_64. Any other type
// answers RUDERIZOR_ENOTSUP.
ruderizor_error_t ruderizor_async_thread_state_init_for_cpu(ruderizor_async_thread_state* state,
                                                            int32_t cpu_type);

// The 64-bit state of a signal's machine context, every register valid and the
// trap number, error code and fault address as the exception state. Built
// for a processor other than x86-64, no register is valid.
void ruderizor_async_thread_state_init_from_mcontext(ruderizor_async_thread_state* state,
                                                     const mcontext_t* mcontext);

void ruderizor_async_thread_state_copy(ruderizor_async_thread_state* dest,
                                       const ruderizor_async_thread_state* source);
bool ruderizor_async_thread_state_has_reg(const ruderizor_async_thread_state* state, uint32_t reg);
// Zero-extended to 64 bits for the 32-bit set. `reg` must be below the count.
uint64_t ruderizor_async_thread_state_read_reg(const ruderizor_async_thread_state* state, uint32_t reg);
// Truncated to 32 bits in the 32-bit set; marks the register valid.
void ruderizor_async_thread_state_write_reg(ruderizor_async_thread_state* state, uint32_t reg,
                                            uint64_t value);
void ruderizor_async_thread_state_clear_reg(ruderizor_async_thread_state* state, uint32_t reg);
void ruderizor_async_thread_state_clear_all(ruderizor_async_thread_state* state);
// Leaves only the registers a callee must preserve valid (the program counter
// is not one of them).
void ruderizor_async_thread_state_keep_callee_saved(ruderizor_async_thread_state* state);
uint32_t ruderizor_async_thread_state_reg_count(const ruderizor_async_thread_state* state);
// The name the report carries ("rip"); `reg` must be below the count.
const char* ruderizor_async_thread_state_reg_name(const ruderizor_async_thread_state* state, uint32_t reg);
uint64_t ruderizor_async_thread_state_greg_size(const ruderizor_async_thread_state* state);
uint32_t ruderizor_async_thread_state_stack_direction(const ruderizor_async_thread_state* state);
// Between DWARF register numbers and ours; false where the table has none.
bool ruderizor_async_thread_state_reg_for_dwarf(const ruderizor_async_thread_state* state, uint64_t dwarf_reg,
                                                uint32_t* reg);
bool ruderizor_async_thread_state_dwarf_for_reg(const ruderizor_async_thread_state* state, uint32_t reg,
                                                uint64_t* dwarf_reg);

}  // namespace ruderizor
