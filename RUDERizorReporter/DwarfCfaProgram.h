/*
 * Interprets call-frame instruction bytes one opcode at a time, reading operands from the memory
 * object at a cursor that is bounded by the range's end. Advance opcodes move the code location.
 * The other opcodes change the CFA rule or a register rule, or push and pop whole rule sets in
 * state. Rules already in state on entry are copied first, and restore opcodes return to them.
 * Expressions are not evaluated here: a rule keeps an address into the expression operand, which
 * apply_state later decodes and evaluates.
 */
#pragma once

#include <cstdint>

#include "RUDERizorReporter/DwarfCfaState.h"
#include "RUDERizorReporter/DwarfEntries.h"
#include "RUDERizorReporter/DwarfExpression.h"

// Running call-frame instructions up to a program counter, and applying the
// rules they leave to a frame to get its caller's registers.
namespace ruderizor::ZS::async {

// Runs the instructions at [address, + length) (inside `mobj`) into `state`,
// starting at `initial_location` and stopping once the location passes `pc`
// (0 runs everything). RUDERIZOR_EINVAL for operands past the range or a
// restore without a remembered state, RUDERIZOR_ENOMEM when the rule pool or
// the state stack is full, RUDERIZOR_ENOTSUP for opcodes not taken.
template <typename T, typename S>
ruderizor_error_t eval_program(const ruderizor_async_mobject* mobj, uint64_t pc, uint64_t initial_location,
                               const ruderizor_async_dwarf_cie_info* cie, const gnu_ehptr_reader<T>* reader,
                               const RUderizor_async_byteorder* byteorder, uint64_t address, uint64_t length,
                               dwarf_cfa_state<T, S>* state) {
    // The rules in force before the instructions, for DW_CFA_restore.
    dwarf_cfa_state<T, S> initial;
    // initial has its own fixed capacity, and a failure to copy the current rules into it is
    // reported as running out of room.
    if (!initial.copy_level_from(*state)) {
        return RUDERIZOR_ENOMEM;
    }
    // The whole range is checked once to lie inside mobj, so operand reads bounded by end stay
    // inside it. An empty range skips both the check and the loop below.
    if (length > 0 && ruderizor_async_mobject_remap_address(mobj, address, 0, length) == nullptr) {
        return RUDERIZOR_EINVAL;
    }
    T location = static_cast<T>(initial_location);
    // A pc before the first location matches no row, so state is returned as it was given.
    if (pc != 0 && pc < location) {
        return RUDERIZOR_ESUCCESS;
    }
    uint64_t cursor = address;
    uint64_t end = address + length;
    // Each operand reader refuses to start at end or to run past it, and moves cursor only when it
    // succeeds.
    auto uleb = [&](uint64_t* value) -> bool {
        uint64_t size = 0;
        if (cursor >= end ||
            ruderizor_async_dwarf_read_uleb128(mobj, cursor, 0, value, &size) != RUDERIZOR_ESUCCESS ||
            cursor + size > end)
            return false;
        cursor += size;
        return true;
    };
    auto sleb = [&](int64_t* value) -> bool {
        uint64_t size = 0;
        if (cursor >= end ||
            ruderizor_async_dwarf_read_sleb128(mobj, cursor, 0, value, &size) != RUDERIZOR_ESUCCESS ||
            cursor + size > end)
            return false;
        cursor += size;
        return true;
    };
    // Generic, so that one body reads the one-, two- and four-byte operands through byteorder.
    auto fixed = [&](auto* value) -> bool {
        if (cursor + sizeof(*value) > end ||
            read_value(mobj, byteorder, cursor, 0, value) != RUDERIZOR_ESUCCESS)
            return false;
        cursor += sizeof(*value);
        return true;
    };
    auto reg = [&](uint64_t* value) -> ruderizor_error_t {
        if (!uleb(value))
            return RUDERIZOR_EINVAL;
        // Rules are keyed by 32-bit numbers, so a larger but well-formed register number is
        // unsupported rather than invalid.
        return *value > 0xffffffffu ? RUDERIZOR_ENOTSUP : RUDERIZOR_ESUCCESS;
    };
    auto set = [&](uint64_t regnum, ruderizor_dwarf_cfa_reg_rule_t rule, T value) -> ruderizor_error_t {
        // set_register fails when the state's rule pool is full.
        return state->set_register(static_cast<uint32_t>(regnum), rule, value) ? RUDERIZOR_ESUCCESS
                                                                               : RUDERIZOR_ENOMEM;
    };
    auto restore = [&](uint64_t regnum) -> ruderizor_error_t {
        ruderizor_dwarf_cfa_reg_rule_t rule;
        T value = 0;
        // Example: if initial held register 6 at CFA - 16, restore brings that rule back. If
        // initial had no rule for the register, the current rule is dropped.
        if (initial.get_register_rule(static_cast<uint32_t>(regnum), &rule, &value)) {
            return set(regnum, rule, value);
        }
        state->remove_register(static_cast<uint32_t>(regnum));
        return RUDERIZOR_ESUCCESS;
    };
    // An expression operand: its length field's address is kept as the
    // rule's value, and the expression is skipped.
    auto expression = [&](uint64_t* at, uint64_t* expressionLength) -> bool {
        *at = cursor;
        if (!uleb(expressionLength))
            return false;
        // Compared against the bytes left rather than computing cursor + length, so a huge length
        // cannot wrap the sum.
        if (*expressionLength > end - cursor)
            return false;
        cursor += *expressionLength;
        return true;
    };
    // codeAlign scales every advance and dataAlign every factored offset. Both come from the CIE
    // and stay the same for the whole program.
    const T codeAlign = static_cast<T>(cie->code_alignment_factor);
    const S dataAlign = static_cast<S>(cie->data_alignment_factor);

    while (cursor < end) {
        uint8_t opcode = 0;
        if (!fixed(&opcode))
            return RUDERIZOR_EINVAL;
        // The top two bits select one of the three primary opcodes, whose operand sits in the low
        // six bits. When those top bits are zero, the full byte is the opcode.
        uint8_t low = opcode & 0x3f;
        ruderizor_error_t error = RUDERIZOR_ESUCCESS;
        uint64_t regnum = 0;
        uint64_t operand = 0;
        int64_t signedOperand = 0;
        switch (opcode & 0xc0) {
            case DW_CFA_advance_loc:
                // Example: with codeAlign 1, a low value of 4 moves the location by 4.
                location = static_cast<T>(location + low * codeAlign);
                break;
            case DW_CFA_offset:
                if (!uleb(&operand))
                    return RUDERIZOR_EINVAL;
                // The unsigned operand is converted to S before the multiply, so a negative factor
                // gives a negative offset. Operand 2 with dataAlign -8 means the register is saved
                // at CFA - 16.
                error = set(low, RUDERIZOR_DWARF_CFA_REG_RULE_OFFSET,
                            static_cast<T>(static_cast<S>(operand) * dataAlign));
                break;
            case DW_CFA_restore:
                error = restore(low);
                break;
            default:
                switch (opcode) {
                    case DW_CFA_nop:
                        break;
                    case DW_CFA_set_loc: {
                        if (cie->segment_size != 0)
                            return RUDERIZOR_ENOTSUP;
                        // The address uses the CIE's pointer encoding when its augmentation
                        // declared one, and DW_EH_PE_absptr otherwise.
                        uint8_t encoding = (cie->has_eh_augmentation && cie->has_pointer_encoding)
                                               ? cie->pointer_encoding
                                               : uint8_t{DW_EH_PE_absptr};
                        T target = 0;
                        uint64_t size = 0;
                        error = reader->read(mobj, cursor, 0, encoding, &target, &size);
                        if (error != RUDERIZOR_ESUCCESS)
                            return error;
                        // The reader is not bounded by end, so the size it consumed is checked
                        // afterwards.
                        if (cursor + size > end)
                            return RUDERIZOR_EINVAL;
                        cursor += size;
                        // set_loc replaces the location outright instead of adding to it.
                        location = target;
                        break;
                    }
                    case DW_CFA_advance_loc1: {
                        uint8_t delta = 0;
                        if (!fixed(&delta))
                            return RUDERIZOR_EINVAL;
                        // The three advance forms take an unsigned delta of 1, 2 or 4 bytes, each
                        // scaled by codeAlign.
                        location = static_cast<T>(location + delta * codeAlign);
                        break;
                    }
                    case DW_CFA_advance_loc2: {
                        uint16_t delta = 0;
                        if (!fixed(&delta))
                            return RUDERIZOR_EINVAL;
                        location = static_cast<T>(location + delta * codeAlign);
                        break;
                    }
                    case DW_CFA_advance_loc4: {
                        uint32_t delta = 0;
                        if (!fixed(&delta))
                            return RUDERIZOR_EINVAL;
                        location = static_cast<T>(location + delta * codeAlign);
                        break;
                    }
                    case DW_CFA_offset_extended:
                    case DW_CFA_val_offset:
                        // Same rule as DW_CFA_offset, but with the register given as a ULEB
                        // operand. val_offset records CFA + offset as the register's value itself
                        // rather than as the place it is saved.
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        if (!uleb(&operand))
                            return RUDERIZOR_EINVAL;
                        error = set(regnum,
                                    opcode == DW_CFA_val_offset ? RUDERIZOR_DWARF_CFA_REG_RULE_VAL_OFFSET
                                                                : RUDERIZOR_DWARF_CFA_REG_RULE_OFFSET,
                                    static_cast<T>(static_cast<S>(operand) * dataAlign));
                        break;
                    case DW_CFA_offset_extended_sf:
                    case DW_CFA_val_offset_sf:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        // The _sf forms take a signed operand, which is still multiplied by
                        // dataAlign.
                        if (!sleb(&signedOperand))
                            return RUDERIZOR_EINVAL;
                        error = set(regnum,
                                    opcode == DW_CFA_val_offset_sf ? RUDERIZOR_DWARF_CFA_REG_RULE_VAL_OFFSET
                                                                   : RUDERIZOR_DWARF_CFA_REG_RULE_OFFSET,
                                    static_cast<T>(static_cast<S>(signedOperand) * dataAlign));
                        break;
                    case DW_CFA_restore_extended:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        error = restore(regnum);
                        break;
                    case DW_CFA_undefined:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        // Dropping the rule leaves apply_state nothing to restore for this
                        // register.
                        state->remove_register(static_cast<uint32_t>(regnum));
                        break;
                    case DW_CFA_same_value:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        error = set(regnum, RUDERIZOR_DWARF_CFA_REG_RULE_SAME_VALUE, 0);
                        break;
                    case DW_CFA_register: {
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        uint64_t other = 0;
                        if ((error = reg(&other)) != RUDERIZOR_ESUCCESS)
                            return error;
                        // The other register's number is stored as the rule's value.
                        error = set(regnum, RUDERIZOR_DWARF_CFA_REG_RULE_REGISTER, static_cast<T>(other));
                        break;
                    }
                    case DW_CFA_remember_state:
                        // The stack of saved rule sets has a fixed size. Pushing onto a full stack
                        // reports running out of room, and popping an empty one reports invalid
                        // input.
                        if (!state->push_state())
                            return RUDERIZOR_ENOMEM;
                        break;
                    case DW_CFA_restore_state:
                        if (!state->pop_state())
                            return RUDERIZOR_EINVAL;
                        break;
                    case DW_CFA_def_cfa:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        if (!uleb(&operand))
                            return RUDERIZOR_EINVAL;
                        // def_cfa's offset is used as read, without the dataAlign factor that
                        // def_cfa_sf applies.
                        state->set_cfa_register(regnum, static_cast<T>(operand));
                        break;
                    case DW_CFA_def_cfa_sf:
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        if (!sleb(&signedOperand))
                            return RUDERIZOR_EINVAL;
                        state->set_cfa_register_signed(regnum, static_cast<S>(signedOperand) * dataAlign);
                        break;
                    case DW_CFA_def_cfa_register: {
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        // Only the register changes. The existing offset and its signedness are
                        // kept, and an expression CFA cannot be given a register this way.
                        dwarf_cfa_rule<T> rule = state->get_cfa_rule();
                        if (rule.type == DWARF_CFA_RULE_REGISTER_OFFSET) {
                            state->set_cfa_register(regnum, rule.offset_or_length);
                        } else if (rule.type == DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED) {
                            state->set_cfa_register_signed(regnum, static_cast<S>(rule.offset_or_length));
                        } else {
                            return RUDERIZOR_EINVAL;
                        }
                        break;
                    }
                    case DW_CFA_def_cfa_offset:
                    case DW_CFA_def_cfa_offset_sf: {
                        // Only the offset changes, which requires a register-based CFA to be in
                        // place already. Example: register 7 plus 8, followed by def_cfa_offset
                        // 16, gives register 7 plus 16.
                        dwarf_cfa_rule<T> rule = state->get_cfa_rule();
                        if (rule.type != DWARF_CFA_RULE_REGISTER_OFFSET &&
                            rule.type != DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED) {
                            return RUDERIZOR_EINVAL;
                        }
                        if (opcode == DW_CFA_def_cfa_offset) {
                            if (!uleb(&operand))
                                return RUDERIZOR_EINVAL;
                            state->set_cfa_register(rule.reg_or_expression, static_cast<T>(operand));
                        } else {
                            if (!sleb(&signedOperand))
                                return RUDERIZOR_EINVAL;
                            state->set_cfa_register_signed(rule.reg_or_expression,
                                                           static_cast<S>(signedOperand) * dataAlign);
                        }
                        break;
                    }
                    case DW_CFA_def_cfa_expression: {
                        uint64_t at = 0;
                        uint64_t expressionLength = 0;
                        if (!expression(&at, &expressionLength))
                            return RUDERIZOR_EINVAL;
                        uint64_t size = 0;
                        // expression already read and bounded this length field, so reading it
                        // again only yields its byte size, and the CFA rule points at the
                        // expression bytes themselves.
                        ruderizor_async_dwarf_read_uleb128(mobj, at, 0, &operand, &size);
                        state->set_cfa_expression(at + size, static_cast<T>(expressionLength));
                        break;
                    }
                    case DW_CFA_expression:
                    case DW_CFA_val_expression: {
                        if ((error = reg(&regnum)) != RUDERIZOR_ESUCCESS)
                            return error;
                        uint64_t at = 0;
                        uint64_t expressionLength = 0;
                        if (!expression(&at, &expressionLength))
                            return RUDERIZOR_EINVAL;
                        // Unlike the CFA rule, a register's expression rule keeps the length
                        // field's address, and apply_state decodes that field before evaluating.
                        error = set(regnum,
                                    opcode == DW_CFA_expression ? RUDERIZOR_DWARF_CFA_REG_RULE_EXPRESSION
                                                                : RUDERIZOR_DWARF_CFA_REG_RULE_VAL_EXPRESSION,
                                    static_cast<T>(at));
                        break;
                    }
                    case DW_CFA_GNU_args_size:
                        // GCC emits it around calls that push arguments; it changes no
                        // rule, so only its operand is skipped.
                        if (!uleb(&operand))
                            return RUDERIZOR_EINVAL;
                        break;
                    default:
                        // Any opcode not listed above stops the program.
                        return RUDERIZOR_ENOTSUP;
                }
        }
        // Errors from set or restore, such as a full rule pool, end the run.
        if (error != RUDERIZOR_ESUCCESS) {
            return error;
        }
        // Checked after each instruction, so the rules of the row containing pc stay in force.
        // From location 0x1000 with pc 0x1003, an advance by 4 reaches 0x1004, and the
        // instructions after it are not run.
        if (pc != 0 && pc < location) {
            break;
        }
    }
    // Reaching end without passing pc leaves the rules of the last row in state.
    return RUDERIZOR_ESUCCESS;
}

}  // namespace ruderizor::ZS::async
