/*
 * Evaluates a DWARF expression held in a memory object to one machine word of type T, with S as
 * its signed counterpart for sign extension, signed division, arithmetic shift and abs. A loop
 * reads opcodes, and operand readers advance a pc bounded by the expression's end. Each case
 * either leaves a value in a, pushed after the switch, or rearranges the stack itself and
 * continues. Registers come from the thread state through the DWARF register mapping, and memory
 * reads go to the task.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/DwarfEncoding.h"
#include "RUDERizorReporter/ThreadState.h"

// The DWARF expression machine, as far as call-frame rules use it: a stack of
// 100 machine words, constants, stack and arithmetic operations, branches,
// register-relative values and memory reads through checked copies.
namespace ruderizor::ZS::async {

// Opcode values this evaluator recognises; lit0..lit31 and breg0..breg31 mark range ends, and the
// operation's number is the offset from the first.
enum : uint8_t {
    DW_OP_addr = 0x03,
    DW_OP_deref = 0x06,
    DW_OP_const1u = 0x08,
    DW_OP_const1s = 0x09,
    DW_OP_const2u = 0x0a,
    DW_OP_const2s = 0x0b,
    DW_OP_const4u = 0x0c,
    DW_OP_const4s = 0x0d,
    DW_OP_const8u = 0x0e,
    DW_OP_const8s = 0x0f,
    DW_OP_constu = 0x10,
    DW_OP_consts = 0x11,
    DW_OP_dup = 0x12,
    DW_OP_drop = 0x13,
    DW_OP_over = 0x14,
    DW_OP_pick = 0x15,
    DW_OP_swap = 0x16,
    DW_OP_rot = 0x17,
    DW_OP_xderef = 0x18,
    DW_OP_abs = 0x19,
    DW_OP_and = 0x1a,
    DW_OP_div = 0x1b,
    DW_OP_minus = 0x1c,
    DW_OP_mod = 0x1d,
    DW_OP_mul = 0x1e,
    DW_OP_neg = 0x1f,
    DW_OP_not = 0x20,
    DW_OP_or = 0x21,
    DW_OP_plus = 0x22,
    DW_OP_plus_uconst = 0x23,
    DW_OP_shl = 0x24,
    DW_OP_shr = 0x25,
    DW_OP_shra = 0x26,
    DW_OP_xor = 0x27,
    DW_OP_bra = 0x28,
    DW_OP_eq = 0x29,
    DW_OP_ge = 0x2a,
    DW_OP_gt = 0x2b,
    DW_OP_le = 0x2c,
    DW_OP_lt = 0x2d,
    DW_OP_ne = 0x2e,
    DW_OP_skip = 0x2f,
    DW_OP_lit0 = 0x30,
    DW_OP_lit31 = 0x4f,
    DW_OP_breg0 = 0x70,
    DW_OP_breg31 = 0x8f,
    DW_OP_bregx = 0x92,
    DW_OP_deref_size = 0x94,
    DW_OP_xderef_size = 0x95,
    DW_OP_nop = 0x96,
};

// Fixed array stack of kDepth values: push fails when full and pop when empty, while peek and set
// do no bounds check, so callers test depth() first.
template <typename T>
class dwarf_expression_stack {
public:
    static constexpr size_t kDepth = 100;

    bool push(T value) {
        if (depth_ == kDepth)
            return false;
        values_[depth_++] = value;
        return true;
    }
    bool pop(T* value) {
        if (depth_ == 0)
            return false;
        *value = values_[--depth_];
        return true;
    }
    size_t depth() const { return depth_; }
    // The value `index` places below the top (0 = the top).
    T peek(size_t index) const { return values_[depth_ - 1 - index]; }
    void set(size_t index, T value) { values_[depth_ - 1 - index] = value; }

private:
    // Slots at or above depth_ are never read through the checked paths.
    T values_[kDepth];
    size_t depth_ = 0;
};

// Evaluates the expression at address + offset (`length` bytes, inside `mobj`)
// with `initial` pushed first. The result is the top of the stack. Memory is
// read from `task`, registers from `state`. RUDERIZOR_EINVAL for operands past
// the expression, a bad branch or a result-less stack; RUDERIZOR_EINTERNAL for
// a full stack or an operation with too few values; RUDERIZOR_ENOTSUP for
// opcodes call-frame rules do not use or unmapped registers; RUDERIZOR_ENOTFOUND
// for a register without a value.
template <typename T, typename S>
ruderizor_error_t ruderizor_async_dwarf_expression_eval(const ruderizor_async_mobject* mobj,
                                                        ruderizor_task_t task,
                                                        const ruderizor_async_thread_state* state,
                                                        const RUderizor_async_byteorder* byteorder,
                                                        uint64_t address, int64_t offset, uint64_t length,
                                                        const T* initial, size_t initial_count, T* result) {
    // Initial values are pushed in order, so initial[initial_count - 1] ends on top; more than
    // kDepth of them fails as a full stack.
    dwarf_expression_stack<T> stack;
    for (size_t i = 0; i < initial_count; ++i) {
        if (!stack.push(initial[i]))
            return RUDERIZOR_EINTERNAL;
    }
    // offset is signed and added with wrapping, so a negative offset moves the start below
    // address.
    uint64_t start = address + static_cast<uint64_t>(offset);
    uint64_t end = start + length;
    // The whole expression range must map inside mobj before any opcode is read.
    if (ruderizor_async_mobject_remap_address(mobj, start, 0, length) == nullptr) {
        return RUDERIZOR_EINVAL;
    }
    uint64_t pc = start;
    // Shift counts are reduced modulo this width: shl by 65 with 64-bit T shifts by 1.
    constexpr unsigned kBits = sizeof(T) * 8;

    // Operand readers bounded by the expression's end.
    auto fixed = [&](auto* value) -> bool {
        // Refuses a fixed-size operand that would run past end before reading it, so pc never
        // leaves the expression.
        if (pc + sizeof(*value) > end)
            return false;
        if (read_value(mobj, byteorder, pc, 0, value) != RUDERIZOR_ESUCCESS)
            return false;
        pc += sizeof(*value);
        return true;
    };
    // The LEB readers check the length after decoding, so a varint crossing end is decoded from
    // mobj and then refused.
    auto uleb = [&](uint64_t* value) -> bool {
        uint64_t size = 0;
        if (ruderizor_async_dwarf_read_uleb128(mobj, pc, 0, value, &size) != RUDERIZOR_ESUCCESS ||
            pc + size > end)
            return false;
        pc += size;
        return true;
    };
    auto sleb = [&](int64_t* value) -> bool {
        uint64_t size = 0;
        if (ruderizor_async_dwarf_read_sleb128(mobj, pc, 0, value, &size) != RUDERIZOR_ESUCCESS ||
            pc + size > end)
            return false;
        pc += size;
        return true;
    };
    // Two failures: no state register for the DWARF number gives ENOTSUP, and a register the state
    // holds no value for gives ENOTFOUND.
    auto registerValue = [&](uint64_t dwarfReg, T* value) -> ruderizor_error_t {
        uint32_t reg = 0;
        if (!ruderizor_async_thread_state_reg_for_dwarf(state, dwarfReg, &reg))
            return RUDERIZOR_ENOTSUP;
        if (!ruderizor_async_thread_state_has_reg(state, reg))
            return RUDERIZOR_ENOTFOUND;
        *value = static_cast<T>(ruderizor_async_thread_state_read_reg(state, reg));
        return RUDERIZOR_ESUCCESS;
    };
    // Copies size bytes from the task into a zeroed 64-bit word and narrows it to T; the copy's
    // error is returned, with value assigned either way.
    auto readMemory = [&](T addressValue, uint8_t size, T* value) -> ruderizor_error_t {
        uint64_t raw = 0;
        ruderizor_error_t error = ruderizor_async_task_memcpy(task, addressValue, 0, &raw, size);
        *value = static_cast<T>(raw);
        return error;
    };

    // Each pass handles one opcode; a value left in a is pushed at the bottom of the loop unless
    // the case used continue.
    while (pc < end) {
        uint8_t opcode = 0;
        if (!fixed(&opcode))
            return RUDERIZOR_EINVAL;
        T a = 0;
        T b = 0;
        // Pushes the opcode's distance from lit0: 0x35 pushes 5.
        if (opcode >= DW_OP_lit0 && opcode <= DW_OP_lit31) {
            if (!stack.push(static_cast<T>(opcode - DW_OP_lit0)))
                return RUDERIZOR_EINTERNAL;
            continue;
        }
        // Pushes the numbered register plus a signed LEB delta, wrapping in T.
        if (opcode >= DW_OP_breg0 && opcode <= DW_OP_breg31) {
            int64_t delta = 0;
            if (!sleb(&delta))
                return RUDERIZOR_EINVAL;
            ruderizor_error_t error = registerValue(opcode - DW_OP_breg0, &a);
            if (error != RUDERIZOR_ESUCCESS)
                return error;
            if (!stack.push(static_cast<T>(a + static_cast<T>(delta))))
                return RUDERIZOR_EINTERNAL;
            continue;
        }
        switch (opcode) {
            case DW_OP_const1u: {
                uint8_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = v;
                break;
            }
            // Signed constants are sign-extended through S before conversion, so an operand of -1
            // yields T's all-ones value.
            case DW_OP_const1s: {
                int8_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(static_cast<S>(v));
                break;
            }
            case DW_OP_const2u: {
                uint16_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = v;
                break;
            }
            case DW_OP_const2s: {
                int16_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(static_cast<S>(v));
                break;
            }
            case DW_OP_const4u: {
                uint32_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(v);
                break;
            }
            case DW_OP_const4s: {
                int32_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(static_cast<S>(v));
                break;
            }
            case DW_OP_const8u: {
                uint64_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(v);
                break;
            }
            case DW_OP_const8s: {
                int64_t v;
                if (!fixed(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(v);
                break;
            }
            case DW_OP_constu: {
                uint64_t v;
                if (!uleb(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(v);
                break;
            }
            case DW_OP_consts: {
                int64_t v;
                if (!sleb(&v))
                    return RUDERIZOR_EINVAL;
                a = static_cast<T>(v);
                break;
            }
            case DW_OP_bregx: {
                uint64_t reg = 0;
                int64_t delta = 0;
                if (!uleb(&reg) || !sleb(&delta))
                    return RUDERIZOR_EINVAL;
                ruderizor_error_t error = registerValue(reg, &a);
                if (error != RUDERIZOR_ESUCCESS)
                    return error;
                a = static_cast<T>(a + static_cast<T>(delta));
                break;
            }
            // dup, over and pick copy an existing entry; the depth checks guard peek's unchecked
            // index.
            case DW_OP_dup:
                if (stack.depth() < 1)
                    return RUDERIZOR_EINVAL;
                a = stack.peek(0);
                break;
            case DW_OP_over:
                if (stack.depth() < 2)
                    return RUDERIZOR_EINVAL;
                a = stack.peek(1);
                break;
            case DW_OP_pick: {
                uint8_t index = 0;
                if (!fixed(&index))
                    return RUDERIZOR_EINVAL;
                // pick 0 copies the top; an index at or past the depth is rejected.
                if (index >= stack.depth())
                    return RUDERIZOR_EINVAL;
                a = stack.peek(index);
                break;
            }
            // drop, swap and rot change the stack in place and continue, skipping the push.
            case DW_OP_drop:
                if (!stack.pop(&a))
                    return RUDERIZOR_EINVAL;
                continue;
            case DW_OP_swap:
                if (stack.depth() < 2)
                    return RUDERIZOR_EINVAL;
                a = stack.peek(0);
                stack.set(0, stack.peek(1));
                stack.set(1, a);
                continue;
            case DW_OP_rot: {
                if (stack.depth() < 3)
                    return RUDERIZOR_EINVAL;
                // Moves the top to third place and lifts the next two by one: top-first [1,2,3]
                // becomes [2,3,1].
                T top = stack.peek(0);
                stack.set(0, stack.peek(1));
                stack.set(1, stack.peek(2));
                stack.set(2, top);
                continue;
            }
            // Pops an address and pushes the T-sized word read from the task; xderef also pops the
            // value beneath it.
            case DW_OP_deref:
            case DW_OP_xderef: {
                if (!stack.pop(&a))
                    return RUDERIZOR_EINTERNAL;
                if (opcode == DW_OP_xderef && !stack.pop(&b))
                    return RUDERIZOR_EINTERNAL;
                ruderizor_error_t error = readMemory(a, sizeof(T), &a);
                if (error != RUDERIZOR_ESUCCESS)
                    return error;
                break;
            }
            case DW_OP_deref_size:
            case DW_OP_xderef_size: {
                uint8_t size = 0;
                if (!fixed(&size))
                    return RUDERIZOR_EINVAL;
                // Only sizes 1, 2, 4 and 8 are accepted.
                if (size != 1 && size != 2 && size != 4 && size != 8)
                    return RUDERIZOR_EINVAL;
                if (!stack.pop(&a))
                    return RUDERIZOR_EINTERNAL;
                if (opcode == DW_OP_xderef_size && !stack.pop(&b))
                    return RUDERIZOR_EINTERNAL;
                // Sizes wider than T are clamped, so deref_size 8 with 32-bit T reads 4 bytes.
                ruderizor_error_t error = readMemory(a, size > sizeof(T) ? sizeof(T) : size, &a);
                if (error != RUDERIZOR_ESUCCESS)
                    return error;
                break;
            }
            // Unary operations work in T; abs tests the sign through S, and negating the most
            // negative value wraps back to itself.
            case DW_OP_abs:
            case DW_OP_neg:
            case DW_OP_not:
                if (!stack.pop(&a))
                    return RUDERIZOR_EINTERNAL;
                if (opcode == DW_OP_abs)
                    a = static_cast<S>(a) < 0 ? static_cast<T>(0 - a) : a;
                if (opcode == DW_OP_neg)
                    a = static_cast<T>(0 - a);
                if (opcode == DW_OP_not)
                    a = static_cast<T>(~a);
                break;
            // The operand is read before popping, so a truncated operand fails as EINVAL even on
            // an empty stack.
            case DW_OP_plus_uconst: {
                uint64_t addend = 0;
                if (!uleb(&addend))
                    return RUDERIZOR_EINVAL;
                if (!stack.pop(&a))
                    return RUDERIZOR_EINTERNAL;
                a = static_cast<T>(a + static_cast<T>(addend));
                break;
            }
            case DW_OP_and:
            case DW_OP_or:
            case DW_OP_xor:
            case DW_OP_plus:
            case DW_OP_minus:
            case DW_OP_mul:
            case DW_OP_div:
            case DW_OP_mod:
            case DW_OP_shl:
            case DW_OP_shr:
            case DW_OP_shra:
            case DW_OP_eq:
            case DW_OP_ne:
            case DW_OP_lt:
            case DW_OP_le:
            case DW_OP_gt:
            case DW_OP_ge: {
                // b is the top, a the value below it: "a op b".
                if (!stack.pop(&b) || !stack.pop(&a))
                    return RUDERIZOR_EINTERNAL;
                switch (opcode) {
                    case DW_OP_and:
                        a = a & b;
                        break;
                    case DW_OP_or:
                        a = a | b;
                        break;
                    case DW_OP_xor:
                        a = a ^ b;
                        break;
                    case DW_OP_plus:
                        a = static_cast<T>(a + b);
                        break;
                    case DW_OP_minus:
                        a = static_cast<T>(a - b);
                        break;
                    case DW_OP_mul:
                        a = static_cast<T>(a * b);
                        break;
                    case DW_OP_div:
                        // Signed, as the standard says; the one quotient that
                        // overflows wraps instead of trapping.
                        if (b == 0)
                            return RUDERIZOR_EINVAL;
                        if (static_cast<S>(b) == -1) {
                            a = static_cast<T>(0 - a);
                        } else {
                            a = static_cast<T>(static_cast<S>(a) / static_cast<S>(b));
                        }
                        break;
                    case DW_OP_mod:
                        if (b == 0)
                            return RUDERIZOR_EINVAL;
                        // mod works on the unsigned values, unlike div.
                        a = a % b;
                        break;
                    case DW_OP_shl:
                        a = static_cast<T>(a << (b % kBits));
                        break;
                    case DW_OP_shr:
                        a = static_cast<T>(a >> (b % kBits));
                        break;
                    case DW_OP_shra:
                        a = static_cast<T>(static_cast<S>(a) >> (b % kBits));
                        break;
                    // Comparisons compare the unsigned T values and push 1 or 0.
                    case DW_OP_eq:
                        a = a == b;
                        break;
                    case DW_OP_ne:
                        a = a != b;
                        break;
                    case DW_OP_lt:
                        a = a < b;
                        break;
                    case DW_OP_le:
                        a = a <= b;
                        break;
                    case DW_OP_gt:
                        a = a > b;
                        break;
                    case DW_OP_ge:
                        a = a >= b;
                        break;
                    default:
                        break;
                }
                break;
            }
            // skip always jumps and bra jumps only on a nonzero popped value; the signed 2-byte
            // distance counts from the byte after the operand.
            case DW_OP_skip:
            case DW_OP_bra: {
                int16_t distance = 0;
                if (!fixed(&distance))
                    return RUDERIZOR_EINVAL;
                bool take = true;
                if (opcode == DW_OP_bra) {
                    if (!stack.pop(&a))
                        return RUDERIZOR_EINTERNAL;
                    take = a != 0;
                }
                if (take) {
                    int64_t target = static_cast<int64_t>(pc - start) + distance;
                    // Targets stay within [start, end], and landing exactly on end stops the loop.
                    // With pc 10 bytes into a 12-byte expression, a distance of 2 reaches the end,
                    // while -11 fails.
                    if (target < 0 || static_cast<uint64_t>(target) > length)
                        return RUDERIZOR_EINVAL;
                    pc = start + static_cast<uint64_t>(target);
                }
                continue;
            }
            case DW_OP_nop:
                continue;
            // Any opcode not handled above stops evaluation.
            default:
                return RUDERIZOR_ENOTSUP;
        }
        if (!stack.push(a))
            return RUDERIZOR_EINTERNAL;
    }
    // An expression leaving the stack empty, such as an empty one with no initial values, has no
    // result.
    if (!stack.pop(result))
        return RUDERIZOR_EINVAL;
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor::ZS::async
