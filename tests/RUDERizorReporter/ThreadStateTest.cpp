/*
 * Checks ruderizor_async_thread_state through its accessors. The first test fills the state from
 * an x86-64 mcontext_t and reads back the registers and fault details. The next two initialise a
 * state for a CPU type to check callee-saved trimming and DWARF register numbering in both
 * directions. The last checks how the 32-bit set truncates values, how a register is cleared, and
 * that an unsupported CPU type is refused.
 */
#include <gtest/gtest.h>
#include <sys/ucontext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RUDERizorReporter/ThreadState.h"

namespace {

using namespace ruderizor;

TEST(ThreadState, AMachineContextBecomesTheSixtyFourBitSetWithItsFaultDetails) {
    mcontext_t context{};
    // Each greg holds 0x100 plus its index, so every value read back shows which mcontext slot it
    // came from, e.g. rip reads 0x100 + REG_RIP.
    for (int i = 0; i < NGREG; ++i) {
        context.gregs[i] = 0x100 + i;
    }
    context.gregs[REG_CSGSFS] = 0x0000002B00000033;  // fs 0x2b, gs 0, cs 0x33
    // The trap number, error and fault address are checked on state.exception, not as registers.
    context.gregs[REG_TRAPNO] = 14;
    context.gregs[REG_ERR] = 6;
    context.gregs[REG_CR2] = 0xDEADBEEF;
    ruderizor_async_thread_state state;
    ruderizor_async_thread_state_init_from_mcontext(&state, &context);

    struct Row {
        uint32_t reg;
        const char* name;
        uint64_t value;
    };
    const Row rows[] = {
        {RUDERIZOR_X86_64_RIP, "rip", 0x100 + REG_RIP},
        {RUDERIZOR_X86_64_RBP, "rbp", 0x100 + REG_RBP},
        {RUDERIZOR_X86_64_RSP, "rsp", 0x100 + REG_RSP},
        {RUDERIZOR_X86_64_RAX, "rax", 0x100 + REG_RAX},
        {RUDERIZOR_X86_64_RBX, "rbx", 0x100 + REG_RBX},
        {RUDERIZOR_X86_64_RCX, "rcx", 0x100 + REG_RCX},
        {RUDERIZOR_X86_64_RDX, "rdx", 0x100 + REG_RDX},
        {RUDERIZOR_X86_64_RDI, "rdi", 0x100 + REG_RDI},
        {RUDERIZOR_X86_64_RSI, "rsi", 0x100 + REG_RSI},
        {RUDERIZOR_X86_64_R8, "r8", 0x100 + REG_R8},
        {RUDERIZOR_X86_64_R15, "r15", 0x100 + REG_R15},
        {RUDERIZOR_X86_64_RFLAGS, "rflags", 0x100 + REG_EFL},
        {RUDERIZOR_X86_64_CS, "cs", 0x33},
        {RUDERIZOR_X86_64_FS, "fs", 0x2b},
        {RUDERIZOR_X86_64_GS, "gs", 0},
    };
    // Only a sample of the 21 registers is checked below. cs, fs and gs are the ones unpacked from
    // the combined REG_CSGSFS word.
    ASSERT_EQ(ruderizor_async_thread_state_reg_count(&state), 21u);
    for (const Row& row : rows) {
        EXPECT_TRUE(ruderizor_async_thread_state_has_reg(&state, row.reg)) << row.name;
        EXPECT_EQ(ruderizor_async_thread_state_read_reg(&state, row.reg), row.value) << row.name;
        EXPECT_STREQ(ruderizor_async_thread_state_reg_name(&state, row.reg), row.name);
    }
    EXPECT_EQ(state.exception.trapno, 14);
    EXPECT_EQ(state.exception.err, 6u);
    EXPECT_EQ(state.exception.faultvaddr, 0xDEADBEEFu);
    EXPECT_EQ(ruderizor_async_thread_state_greg_size(&state), 8u);
    EXPECT_EQ(ruderizor_async_thread_state_stack_direction(&state), 2u);
}

TEST(ThreadState, OnlyCalleeSavedRegistersSurviveACall) {
    struct Row {
        int32_t cpu;
        std::vector<std::string> kept;
    };
    const Row rows[] = {
        {kCpuTypeX86_64, {"rbp", "rsp", "rbx", "r12", "r13", "r14", "r15"}},
        {kCpuTypeX86, {"ebp", "esp", "ebx", "esi", "edi"}},
    };
    for (const Row& row : rows) {
        ruderizor_async_thread_state state;
        ASSERT_EQ(ruderizor_async_thread_state_init_for_cpu(&state, row.cpu), RUDERIZOR_ESUCCESS);
        // Writing a value into every register marks all of them present, so after trimming,
        // has_reg shows exactly which registers were kept.
        for (uint32_t reg = 0; reg < ruderizor_async_thread_state_reg_count(&state); ++reg) {
            ruderizor_async_thread_state_write_reg(&state, reg, reg);
        }
        ruderizor_async_thread_state_keep_callee_saved(&state);
        std::vector<std::string> kept;
        for (uint32_t reg = 0; reg < ruderizor_async_thread_state_reg_count(&state); ++reg) {
            if (ruderizor_async_thread_state_has_reg(&state, reg)) {
                kept.push_back(ruderizor_async_thread_state_reg_name(&state, reg));
            }
        }
        // The expected names follow the order of the register numbers, because kept is collected
        // by ascending register number.
        EXPECT_EQ(kept, row.kept);
    }
}

TEST(ThreadState, DwarfNumbersFollowEachSetsTable) {
    struct Row {
        int32_t cpu;
        uint64_t dwarf;
        bool mapped;
        const char* name;
    };
    const Row rows[] = {
        {kCpuTypeX86_64, 7, true, "rsp"}, {kCpuTypeX86_64, 6, true, "rbp"},
        {kCpuTypeX86_64, 16, false, ""},  {kCpuTypeX86_64, 49, true, "rflags"},
        {kCpuTypeX86_64, 3, true, "rbx"}, {kCpuTypeX86, 4, true, "esp"},
        {kCpuTypeX86, 5, true, "ebp"},    {kCpuTypeX86, 8, true, "eip"},
        {kCpuTypeX86, 9, false, ""},
    };
    for (const Row& row : rows) {
        ruderizor_async_thread_state state;
        ruderizor_async_thread_state_init_for_cpu(&state, row.cpu);
        // 99 is a sentinel; the reg value is only checked in rows where the lookup succeeds.
        uint32_t reg = 99;
        ASSERT_EQ(ruderizor_async_thread_state_reg_for_dwarf(&state, row.dwarf, &reg), row.mapped)
            << row.dwarf;
        if (row.mapped) {
            EXPECT_STREQ(ruderizor_async_thread_state_reg_name(&state, reg), row.name);
            uint64_t back = 0;
            // Converting back from the register must give the same DWARF number, so the two tables
            // agree.
            ASSERT_TRUE(ruderizor_async_thread_state_dwarf_for_reg(&state, reg, &back));
            EXPECT_EQ(back, row.dwarf);
        }
    }
}

TEST(ThreadState, TheThirtyTwoBitSetKeepsThirtyTwoBitsAndOtherCpusAreRefused) {
    ruderizor_async_thread_state state;
    ASSERT_EQ(ruderizor_async_thread_state_init_for_cpu(&state, kCpuTypeX86), RUDERIZOR_ESUCCESS);
    EXPECT_EQ(ruderizor_async_thread_state_reg_count(&state), 16u);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_EAX, 0x1122334455667788);
    // Writing a 64-bit value keeps only its low 32 bits: 0x1122334455667788 reads back as
    // 0x55667788.
    EXPECT_EQ(ruderizor_async_thread_state_read_reg(&state, RUDERIZOR_X86_EAX), 0x55667788u);
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_TRAPNO, 0x12345);
    // The trap number keeps only 16 bits: 0x12345 reads back as 0x2345.
    EXPECT_EQ(ruderizor_async_thread_state_read_reg(&state, RUDERIZOR_X86_TRAPNO), 0x2345u);
    ruderizor_async_thread_state_clear_reg(&state, RUDERIZOR_X86_EAX);
    // Clearing a register makes has_reg report it as absent.
    EXPECT_FALSE(ruderizor_async_thread_state_has_reg(&state, RUDERIZOR_X86_EAX));
    // A CPU type other than the two supported ones is refused with RUDERIZOR_ENOTSUP.
    EXPECT_EQ(ruderizor_async_thread_state_init_for_cpu(&state, 12), RUDERIZOR_ENOTSUP);
}

}  // namespace
