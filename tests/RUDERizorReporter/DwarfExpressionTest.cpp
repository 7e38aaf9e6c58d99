/*
 * Checks the DWARF expression evaluator by assembling opcode byte vectors and running them on an
 * x86-64 thread state in which only rbx is set, to 0x1000. evaluate() copies each expression into
 * a buffer, wraps it in a memory object for this process and evaluates it from offset 0 to its
 * length, with optional initial stack values. Each table row gives the expected error and, on
 * success, the resulting value. push64 and operator+ assemble multi-part expressions. Further
 * tests check the 100-value stack limit and 32-bit wrap-around.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "RUDERizorReporter/DwarfExpression.h"

namespace {

using namespace ruderizor;
using namespace ruderizor::ZS::async;

// T is the unsigned value width and S its signed counterpart, which the evaluator uses for signed
// operations such as division, arithmetic shift and signed constants.
template <typename T, typename S>
ruderizor_error_t evaluate(const std::vector<uint8_t>& expression, const std::vector<T>& initial, T* result) {
    ruderizor_async_thread_state state;
    ruderizor_async_thread_state_init_for_cpu(&state, kCpuTypeX86_64);
    // rbx is DWARF register 3, so DW_OP_breg3 with offset 0x10 yields 0x1000 + 0x10 = 0x1010;
    // every other register is left without a value.
    ruderizor_async_thread_state_write_reg(&state, RUDERIZOR_X86_64_RBX, 0x1000);
    ruderizor_async_mobject object;
    // An empty expression still needs an object to lie in.
    std::vector<uint8_t> bytes = expression;
    // The extra byte keeps the buffer at least one byte long for an empty expression; it lies past
    // expression.size() and is never evaluated.
    bytes.push_back(0);
    EXPECT_EQ(ruderizor_async_mobject_init(&object, getpid(), reinterpret_cast<uint64_t>(bytes.data()),
                                           bytes.size(), true),
              RUDERIZOR_ESUCCESS);
    // The initial values are pushed before the first opcode runs, so {0x100} followed by lit8,
    // plus gives 0x108.
    ruderizor_error_t error = ruderizor_async_dwarf_expression_eval<T, S>(
        &object, getpid(), &state, ruderizor_async_byteorder_direct(),
        reinterpret_cast<uint64_t>(bytes.data()), 0, expression.size(), initial.data(), initial.size(),
        result);
    ruderizor_async_mobject_free(&object);
    return error;
}

// DW_OP_const8u followed by the value's eight bytes, least significant first.
std::vector<uint8_t> push64(uint64_t value) {
    std::vector<uint8_t> bytes{DW_OP_const8u};
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// `left` is taken by value, so the caller's vector is not changed.
std::vector<uint8_t> operator+(std::vector<uint8_t> left, const std::vector<uint8_t>& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

TEST(DwarfExpression, SixtyFourBitOperations) {
    // On little-endian x86-64, DW_OP_deref_size 2 at this address reads the low two bytes, 0xCDEF.
    uint64_t memory = 0x0123456789ABCDEF;
    uint64_t address = reinterpret_cast<uint64_t>(&memory);
    constexpr uint64_t kAllOnes = ~uint64_t{0};
    struct Row {
        const char* name;
        std::vector<uint8_t> expression;
        std::vector<uint64_t> initial;
        ruderizor_error_t error;
        uint64_t result;
    };
    // Worked rows: ULEB 0xE5 0x8E 0x26 is 101 + 14*128 + 38*16384 = 624485 and SLEB 0x7F is -1,
    // giving 624484; shift count 65 wraps to 1, so 1 << 1 = 2; rot turns 1 2 3 into 3 1 2, and two
    // drops leave 3; pick 1 over 4 5 copies 4; bra's two-byte offset 1 skips lit9 only when the
    // popped value is non-zero.
    const Row rows[] = {
        {"literals and minus", {DW_OP_lit0 + 5, DW_OP_lit0 + 3, DW_OP_minus}, {}, RUDERIZOR_ESUCCESS, 2},
        {"the initial value is the first on the stack",
         {DW_OP_lit0 + 8, DW_OP_plus},
         {0x100},
         RUDERIZOR_ESUCCESS,
         0x108},
        {"logical shift right",
         push64(kAllOnes) + std::vector<uint8_t>{DW_OP_lit0 + 1, DW_OP_shr},
         {},
         RUDERIZOR_ESUCCESS,
         0x7FFFFFFFFFFFFFFF},
        {"arithmetic shift right",
         push64(kAllOnes) + std::vector<uint8_t>{DW_OP_lit0 + 1, DW_OP_shra},
         {},
         RUDERIZOR_ESUCCESS,
         kAllOnes},
        {"shift counts wrap at the width",
         {DW_OP_lit0 + 1, DW_OP_const1u, 65, DW_OP_shl},
         {},
         RUDERIZOR_ESUCCESS,
         2},
        {"comparisons are unsigned",
         std::vector<uint8_t>{DW_OP_lit0 + 1} + push64(kAllOnes) + std::vector<uint8_t>{DW_OP_lt},
         {},
         RUDERIZOR_ESUCCESS,
         1},
        {"division is signed",
         {DW_OP_const1s, static_cast<uint8_t>(-6), DW_OP_lit0 + 2, DW_OP_div},
         {},
         RUDERIZOR_ESUCCESS,
         static_cast<uint64_t>(-3)},
        {"division by zero", {DW_OP_lit0 + 6, DW_OP_lit0, DW_OP_div}, {}, RUDERIZOR_EINVAL, 0},
        {"remainder", {DW_OP_lit0 + 7, DW_OP_lit0 + 3, DW_OP_mod}, {}, RUDERIZOR_ESUCCESS, 1},
        {"signed constants extend",
         {DW_OP_const2s, 0xFE, 0xFF},
         {},
         RUDERIZOR_ESUCCESS,
         static_cast<uint64_t>(-2)},
        {"ULEB and SLEB constants",
         {DW_OP_constu, 0xE5, 0x8E, 0x26, DW_OP_consts, 0x7F, DW_OP_plus},
         {},
         RUDERIZOR_ESUCCESS,
         624484},
        {"rot",
         {DW_OP_lit0 + 1, DW_OP_lit0 + 2, DW_OP_lit0 + 3, DW_OP_rot, DW_OP_drop, DW_OP_drop},
         {},
         RUDERIZOR_ESUCCESS,
         3},
        {"pick below the depth", {DW_OP_lit0 + 1, DW_OP_pick, 1}, {}, RUDERIZOR_EINVAL, 0},
        {"pick", {DW_OP_lit0 + 4, DW_OP_lit0 + 5, DW_OP_pick, 1}, {}, RUDERIZOR_ESUCCESS, 4},
        {"a branch taken",
         {DW_OP_lit0 + 1, DW_OP_bra, 1, 0, DW_OP_lit0 + 9, DW_OP_lit0 + 7},
         {},
         RUDERIZOR_ESUCCESS,
         7},
        {"a branch not taken", {DW_OP_lit0, DW_OP_bra, 1, 0, DW_OP_lit0 + 9}, {}, RUDERIZOR_ESUCCESS, 9},
        {"a skip out of the expression", {DW_OP_skip, 0x10, 0}, {}, RUDERIZOR_EINVAL, 0},
        {"a register plus offset", {DW_OP_breg0 + 3, 0x10}, {}, RUDERIZOR_ESUCCESS, 0x1010},
        {"a register without a value", {DW_OP_breg0 + 0, 0}, {}, RUDERIZOR_ENOTFOUND, 0},
        {"a register with no number of ours", {DW_OP_bregx, 17, 0}, {}, RUDERIZOR_ENOTSUP, 0},
        {"a memory read",
         push64(address) + std::vector<uint8_t>{DW_OP_deref},
         {},
         RUDERIZOR_ESUCCESS,
         memory},
        {"a sized memory read",
         push64(address) + std::vector<uint8_t>{DW_OP_deref_size, 2},
         {},
         RUDERIZOR_ESUCCESS,
         0xCDEF},
        {"an odd read size",
         push64(address) + std::vector<uint8_t>{DW_OP_deref_size, 3},
         {},
         RUDERIZOR_EINVAL,
         0},
        {"an unmapped read", push64(8) + std::vector<uint8_t>{DW_OP_deref}, {}, RUDERIZOR_ENOTFOUND, 0},
        {"an opcode frame rules do not use", {DW_OP_addr, 0, 0, 0, 0, 0, 0, 0, 0}, {}, RUDERIZOR_ENOTSUP, 0},
        {"an operand past the end", {DW_OP_const4u, 1, 2}, {}, RUDERIZOR_EINVAL, 0},
        {"a binary operation on one value", {DW_OP_lit0 + 1, DW_OP_plus}, {}, RUDERIZOR_EINTERNAL, 0},
        {"nothing left on the stack", {DW_OP_nop}, {}, RUDERIZOR_EINVAL, 0},
    };
    // A row's result is compared only when it expects success; on error only the code must match.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t result = 0;
        ASSERT_EQ((evaluate<uint64_t, int64_t>(row.expression, row.initial, &result)), row.error);
        if (row.error == RUDERIZOR_ESUCCESS) {
            EXPECT_EQ(result, row.result);
        }
    }
}

// 100 literals fill the stack exactly; a 101st gives EINTERNAL, the same code the table expects
// for a binary operation on a single value.
TEST(DwarfExpression, TheStackHoldsAHundredValues) {
    std::vector<uint8_t> hundred(100, DW_OP_lit0 + 1);
    uint64_t result = 0;
    EXPECT_EQ((evaluate<uint64_t, int64_t>(hundred, {}, &result)), RUDERIZOR_ESUCCESS);
    hundred.push_back(DW_OP_lit0 + 1);
    EXPECT_EQ((evaluate<uint64_t, int64_t>(hundred, {}, &result)), RUDERIZOR_EINTERNAL);
}

// Runs with 32-bit values: 0xFFFFFFFF + 2 wraps to 1, a logical shift brings in a zero bit and an
// arithmetic one keeps the sign, and -9 / 3 is -3 as a 32-bit pattern.
TEST(DwarfExpression, ThirtyTwoBitOperationsWrapAtTheirWidth) {
    struct Row {
        std::vector<uint8_t> expression;
        uint32_t result;
    };
    const Row rows[] = {
        {{DW_OP_const4u, 0xFF, 0xFF, 0xFF, 0xFF, DW_OP_lit0 + 1, DW_OP_shr}, 0x7FFFFFFF},
        {{DW_OP_const4u, 0xFF, 0xFF, 0xFF, 0xFF, DW_OP_lit0 + 1, DW_OP_shra}, 0xFFFFFFFF},
        {{DW_OP_const4u, 0xFF, 0xFF, 0xFF, 0xFF, DW_OP_lit0 + 2, DW_OP_plus}, 1},
        {{DW_OP_const1s, static_cast<uint8_t>(-9), DW_OP_lit0 + 3, DW_OP_div}, static_cast<uint32_t>(-3)},
    };
    for (const Row& row : rows) {
        uint32_t result = 0;
        ASSERT_EQ((evaluate<uint32_t, int32_t>(row.expression, {}, &result)), RUDERIZOR_ESUCCESS);
        EXPECT_EQ(result, row.result);
    }
}

}  // namespace
