/*
 * Turns a frame's registers and the rules left by a CFA program into the caller's registers. First
 * the CFA is computed, from a register plus an offset or from an expression. Then each rule
 * restores one register: from memory at CFA + offset, from the CFA itself, from another register,
 * or from an expression seeded with the CFA. An expression rule points at a ULEB128 length
 * followed by the expression bytes, which are mapped into a memory object and evaluated. Register
 * 0 of the result receives the program counter, taken from the return address rule or else from
 * the current frame's return address register.
 */
#pragma once

#include <cstdint>

#include "RUDERizorReporter/DwarfCfaState.h"
#include "RUDERizorReporter/DwarfEntries.h"
#include "RUDERizorReporter/DwarfExpression.h"
#include "RUDERizorReporter/ThreadState.h"

namespace ruderizor::ZS::async {

// Evaluates the expression of `length` bytes at `address` in the task, with
// `initial` as its one starting value when `with_initial`.
template <typename T, typename S>
ruderizor_error_t evaluate_task_expression(ruderizor_task_t task, const ruderizor_async_thread_state* state,
                                           const RUderizor_async_byteorder* byteorder, uint64_t address,
                                           uint64_t length, bool with_initial, T initial, T* result) {
    ruderizor_async_mobject expression;
    // The expression bytes are mapped for the evaluator and released after evaluation, whatever
    // its result.
    ruderizor_error_t error = ruderizor_async_mobject_init(&expression, task, address, length, true);
    if (error != RUDERIZOR_ESUCCESS) {
        return error;
    }
    // initial goes in as a one-element stack when with_initial is set, and otherwise the stack
    // starts empty.
    error = ruderizor_async_dwarf_expression_eval<T, S>(&expression, task, state, byteorder, address, 0,
                                                        length, &initial, with_initial ? 1 : 0, result);
    ruderizor_async_mobject_free(&expression);
    return error;
}

// The caller's frame from `current` and the rules of `state`: the CFA, then
// every register with a rule, then the program counter from the return
// address. Errors: RUDERIZOR_EINVAL (no CFA rule, unmapped registers),
// RUDERIZOR_ENOTSUP, RUDERIZOR_ENOTFOUND (a register without a value), and
// the errors of memory reads and expressions.
template <typename T, typename S>
ruderizor_error_t apply_state(ruderizor_task_t task, const ruderizor_async_dwarf_cie_info* cie,
                              const dwarf_cfa_state<T, S>* state, const ruderizor_async_thread_state* current,
                              const RUderizor_async_byteorder* byteorder,
                              ruderizor_async_thread_state* next) {
    const uint64_t width = ruderizor_async_thread_state_greg_size(current);
    // next starts as a copy of current, and registers that no rule touches keep what this copy and
    // keep_callee_saved leave in them.
    ruderizor_async_thread_state_copy(next, current);
    ruderizor_async_thread_state_keep_callee_saved(next);
    next->exact_pc = false;

    auto currentValue = [&](uint64_t dwarfReg, T* value) -> ruderizor_error_t {
        uint32_t reg = 0;
        if (!ruderizor_async_thread_state_reg_for_dwarf(current, dwarfReg, &reg))
            return RUDERIZOR_EINVAL;
        if (!ruderizor_async_thread_state_has_reg(current, reg))
            return RUDERIZOR_ENOTFOUND;
        *value = static_cast<T>(ruderizor_async_thread_state_read_reg(current, reg));
        return RUDERIZOR_ESUCCESS;
    };
    auto readWord = [&](uint64_t address, T* value) -> ruderizor_error_t {
        // raw starts at 0 so that bytes beyond the register width stay zero. The value is stored
        // even when the read fails, but only the error is used then.
        uint64_t raw = 0;
        ruderizor_error_t error = ruderizor_async_task_memcpy(task, address, 0, &raw, width);
        *value = static_cast<T>(raw);
        return error;
    };

    T cfa = 0;
    dwarf_cfa_rule<T> rule = state->get_cfa_rule();
    ruderizor_error_t error = RUDERIZOR_ESUCCESS;
    switch (rule.type) {
        case DWARF_CFA_RULE_REGISTER_OFFSET:
        case DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED: {
            uint32_t reg = 0;
            if (!ruderizor_async_thread_state_reg_for_dwarf(current, rule.reg_or_expression, &reg))
                return RUDERIZOR_ENOTSUP;
            if (!ruderizor_async_thread_state_has_reg(current, reg))
                return RUDERIZOR_ENOTFOUND;
            // Example: a register value of 0x7ffc1000 with offset 16 gives a CFA of 0x7ffc1010.
            cfa = static_cast<T>(ruderizor_async_thread_state_read_reg(current, reg) + rule.offset_or_length);
            break;
        }
        case DWARF_CFA_RULE_EXPRESSION:
            // A CFA expression starts on an empty stack. reg_or_expression holds the address of
            // its bytes and offset_or_length their count.
            error = evaluate_task_expression<T, S>(task, current, byteorder, rule.reg_or_expression,
                                                   rule.offset_or_length, false, 0, &cfa);
            if (error != RUDERIZOR_ESUCCESS)
                return error;
            break;
        default:
            return RUDERIZOR_EINVAL;
    }
    uint32_t stackPointer = 2;
    // Written before the register rules run, so a later rule for this same register overwrites the
    // CFA.
    ruderizor_async_thread_state_write_reg(next, stackPointer, cfa);

    const uint64_t returnAddressRegister = cie->return_address_register;
    bool failed = false;
    state->for_each([&](uint32_t dwarfReg, ruderizor_dwarf_cfa_reg_rule_t regRule, T value) {
        // for_each cannot be left early, so after the first error this flag makes the remaining
        // rules skip their work.
        if (failed)
            return;
        uint32_t reg = 0;
        if (!ruderizor_async_thread_state_reg_for_dwarf(current, dwarfReg, &reg)) {
            // Only the return address register may lack a mapping. Its value then lands in
            // register 0 alone, the slot the program counter is read from below.
            if (dwarfReg != returnAddressRegister) {
                error = RUDERIZOR_EINVAL;
                failed = true;
                return;
            }
            reg = 0;
        }
        T restored = 0;
        switch (regRule) {
            case RUDERIZOR_DWARF_CFA_REG_RULE_OFFSET:
                // Example: a CFA of 0x1010 with value -8 reads the saved word at 0x1008.
                error = readWord(static_cast<T>(cfa + value), &restored);
                break;
            case RUDERIZOR_DWARF_CFA_REG_RULE_VAL_OFFSET:
                restored = static_cast<T>(cfa + value);
                break;
            case RUDERIZOR_DWARF_CFA_REG_RULE_REGISTER:
                // For this rule, value is the other register's DWARF number, and that register is
                // read from the current frame.
                error = currentValue(value, &restored);
                break;
            case RUDERIZOR_DWARF_CFA_REG_RULE_SAME_VALUE:
                if (!ruderizor_async_thread_state_has_reg(current, reg)) {
                    error = RUDERIZOR_ENOTFOUND;
                } else {
                    restored = static_cast<T>(ruderizor_async_thread_state_read_reg(current, reg));
                }
                break;
            case RUDERIZOR_DWARF_CFA_REG_RULE_EXPRESSION:
            case RUDERIZOR_DWARF_CFA_REG_RULE_VAL_EXPRESSION: {
                uint64_t length = 0;
                uint8_t bytes[10] = {};
                // The length field is a ULEB128 of at most ten bytes.
                uint64_t got = 0;
                // value is the address of the length field stored by the CFA program. got ends as
                // the count of length bytes read, stopping after the first byte without the high
                // bit.
                for (; got < sizeof(bytes); ++got) {
                    if (ruderizor_async_task_memcpy(task, value, static_cast<int64_t>(got), &bytes[got], 1) !=
                        RUDERIZOR_ESUCCESS) {
                        break;
                    }
                    if ((bytes[got] & 0x80) == 0) {
                        ++got;
                        break;
                    }
                }
                unsigned shift = 0;
                // Example: bytes 0x85 0x01 give 5 + (1 << 7) = 133 with got = 2, so the expression
                // starts at value + 2.
                for (uint64_t i = 0; i < got; ++i, shift += 7) {
                    length |= static_cast<uint64_t>(bytes[i] & 0x7f) << shift;
                }
                // Fails when no byte could be read, or when every byte read still had the
                // continuation bit set.
                if (got == 0 || (bytes[got - 1] & 0x80)) {
                    error = RUDERIZOR_EINVAL;
                    break;
                }
                T computed = 0;
                // The CFA is pushed as the starting value. EXPRESSION then reads the word at the
                // result, and VAL_EXPRESSION takes the result itself.
                error = evaluate_task_expression<T, S>(task, current, byteorder, value + got, length, true,
                                                       cfa, &computed);
                if (error == RUDERIZOR_ESUCCESS) {
                    if (regRule == RUDERIZOR_DWARF_CFA_REG_RULE_EXPRESSION) {
                        error = readWord(computed, &restored);
                    } else {
                        restored = computed;
                    }
                }
                break;
            }
        }
        if (error != RUDERIZOR_ESUCCESS) {
            failed = true;
            return;
        }
        ruderizor_async_thread_state_write_reg(next, reg, restored);
        // A return address register with a number of its own also gives the
        // program counter.
        if (dwarfReg == returnAddressRegister && reg != 0) {
            ruderizor_async_thread_state_write_reg(next, 0, restored);
        }
    });
    if (failed) {
        return error;
    }
    // No rule set the program counter, so it comes from the current frame's return address
    // register. EINVAL is returned when that register is unmapped or has no value.
    if (!ruderizor_async_thread_state_has_reg(next, 0)) {
        T returnAddress = 0;
        if (currentValue(returnAddressRegister, &returnAddress) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_EINVAL;
        }
        ruderizor_async_thread_state_write_reg(next, 0, returnAddress);
    }
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor::ZS::async
