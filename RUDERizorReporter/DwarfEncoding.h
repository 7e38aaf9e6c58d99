/*
 * Supplies the DWARF call-frame opcode and GNU pointer-encoding constants, along with readers that
 * decode values from a memory object. read_value picks a fixed-width memory-object read from the
 * size of V at compile time. gnu_ehptr_reader::read splits an encoding byte into its application
 * bits (mask 0x70) and its format bits (mask 0x0f). The application bits pick a base and the
 * format bits pick how the value is stored. It then adds the base and, when bit 0x80 is set, loads
 * the final pointer from task memory. Any base that a relative encoding needs must be set through
 * the setters before read is called.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "RUDERizorReporter/MemoryObject.h"

// Readers for the encodings of DWARF call-frame data (.eh_frame with the GNU
// pointer encodings, and .debug_frame). Every read is bounds-checked against a
// memory object; nothing allocates. Each component comes in two widths: the
// address type T is uint32_t or uint64_t.
namespace ruderizor::ZS::async {

// Call-frame instructions.
enum : uint8_t {
    DW_CFA_nop = 0x00,
    DW_CFA_set_loc = 0x01,
    DW_CFA_advance_loc1 = 0x02,
    DW_CFA_advance_loc2 = 0x03,
    DW_CFA_advance_loc4 = 0x04,
    DW_CFA_offset_extended = 0x05,
    DW_CFA_restore_extended = 0x06,
    DW_CFA_undefined = 0x07,
    DW_CFA_same_value = 0x08,
    DW_CFA_register = 0x09,
    DW_CFA_remember_state = 0x0a,
    DW_CFA_restore_state = 0x0b,
    DW_CFA_def_cfa = 0x0c,
    DW_CFA_def_cfa_register = 0x0d,
    DW_CFA_def_cfa_offset = 0x0e,
    DW_CFA_def_cfa_expression = 0x0f,
    DW_CFA_expression = 0x10,
    DW_CFA_offset_extended_sf = 0x11,
    DW_CFA_def_cfa_sf = 0x12,
    DW_CFA_def_cfa_offset_sf = 0x13,
    DW_CFA_val_offset = 0x14,
    DW_CFA_val_offset_sf = 0x15,
    DW_CFA_val_expression = 0x16,
    DW_CFA_GNU_args_size = 0x2e,
    DW_CFA_advance_loc = 0x40,
    DW_CFA_offset = 0x80,
    DW_CFA_restore = 0xc0,
};

// Pointer encodings of the GNU exception-frame format.
enum : uint8_t {
    DW_EH_PE_absptr = 0x00,
    DW_EH_PE_uleb128 = 0x01,
    DW_EH_PE_udata2 = 0x02,
    DW_EH_PE_udata4 = 0x03,
    DW_EH_PE_udata8 = 0x04,
    DW_EH_PE_sleb128 = 0x09,
    DW_EH_PE_sdata2 = 0x0a,
    DW_EH_PE_sdata4 = 0x0b,
    DW_EH_PE_sdata8 = 0x0c,
    DW_EH_PE_pcrel = 0x10,
    DW_EH_PE_textrel = 0x20,
    DW_EH_PE_datarel = 0x30,
    DW_EH_PE_funcrel = 0x40,
    DW_EH_PE_aligned = 0x50,
    DW_EH_PE_indirect = 0x80,
    DW_EH_PE_omit = 0xff,
};

// LEB128 values at address + offset. RUDERIZOR_EINVAL when a byte lies outside
// the object; RUDERIZOR_ENOTSUP when the tenth byte still continues.
ruderizor_error_t ruderizor_async_dwarf_read_uleb128(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, uint64_t* result, uint64_t* size);
ruderizor_error_t ruderizor_async_dwarf_read_sleb128(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, int64_t* result, uint64_t* size);

// One value of T's width (or a fixed width) at address + offset.
template <typename V>
ruderizor_error_t read_value(const ruderizor_async_mobject* mobj, const RUderizor_async_byteorder* byteorder,
                             uint64_t address, int64_t offset, V* result) {
    // The size is chosen at compile time, and the raw unsigned read is cast to V, so a signed V
    // reinterprets the bits without widening. *result is written even when the read fails, so
    // callers must test the returned error first.
    if constexpr (sizeof(V) == 1) {
        uint8_t raw = 0;
        ruderizor_error_t error = ruderizor_async_mobject_read_uint8(mobj, address, offset, &raw);
        *result = static_cast<V>(raw);
        return error;
    } else if constexpr (sizeof(V) == 2) {
        uint16_t raw = 0;
        ruderizor_error_t error = ruderizor_async_mobject_read_uint16(mobj, byteorder, address, offset, &raw);
        *result = static_cast<V>(raw);
        return error;
    } else if constexpr (sizeof(V) == 4) {
        uint32_t raw = 0;
        ruderizor_error_t error = ruderizor_async_mobject_read_uint32(mobj, byteorder, address, offset, &raw);
        *result = static_cast<V>(raw);
        return error;
    } else {
        // Every size other than 1, 2 or 4 falls here and takes a 64-bit read.
        uint64_t raw = 0;
        ruderizor_error_t error = ruderizor_async_mobject_read_uint64(mobj, byteorder, address, offset, &raw);
        *result = static_cast<V>(raw);
        return error;
    }
}

// Reads pointers in the GNU DW_EH_PE encodings. The text, data, function and
// frame-section bases exist for completeness; nothing in this reporter sets
// them, so those encodings fail with RUDERIZOR_ENOTSUP.
template <typename T>
class gnu_ehptr_reader {
public:
    explicit gnu_ehptr_reader(const RUderizor_async_byteorder* byteorder) : byteorder_(byteorder) {}

    // Pairs the frame section's location as this reader addresses it with that section's virtual
    // address; only DW_EH_PE_aligned uses the pair.
    void set_frame_section_base(T base, T vm_address) {
        frame_section_ = {true, base};
        frame_section_vm_ = vm_address;
    }
    void set_text_base(T base) { text_ = {true, base}; }
    void set_data_base(T base) { data_ = {true, base}; }
    void set_func_base(T base) { func_ = {true, base}; }

    // The pointer at location + offset in `encoding`; `size` counts every
    // byte taken, padding included.
    ruderizor_error_t read(const ruderizor_async_mobject* mobj, uint64_t location, int64_t offset,
                           uint8_t encoding, T* result, uint64_t* size) const {
        // Omit means no value is encoded: nothing is read, and result and size are left untouched.
        if (encoding == DW_EH_PE_omit) {
            return RUDERIZOR_ENOTFOUND;
        }
        T base = 0;
        uint64_t padding = 0;
        switch (encoding & 0x70) {
            case 0x00:
                break;
            case DW_EH_PE_pcrel:
                // The base is the position of the encoded value itself. With location 0x1000,
                // offset 8 and sdata4 storing -16, the result is 0x1008 - 0x10 = 0xFF8.
                base = static_cast<T>(location + static_cast<uint64_t>(offset));
                break;
            case DW_EH_PE_textrel:
                if (!text_.set)
                    return RUDERIZOR_ENOTSUP;
                base = text_.value;
                break;
            case DW_EH_PE_datarel:
                if (!data_.set)
                    return RUDERIZOR_ENOTSUP;
                base = data_.value;
                break;
            case DW_EH_PE_funcrel:
                if (!func_.set)
                    return RUDERIZOR_ENOTSUP;
                base = func_.value;
                break;
            case DW_EH_PE_aligned: {
                if (!frame_section_.set)
                    return RUDERIZOR_ENOTSUP;
                // Maps the read position into virtual-address space and rounds it up to T's width
                // there. With T = uint64_t, frame_section_.value 0x2000, frame_section_vm_
                // 0x400000 and location + offset 0x2013, vm is 0x400013, aligned is 0x400018 and
                // padding is 5.
                uint64_t vm =
                    frame_section_vm_ + (location + static_cast<uint64_t>(offset) - frame_section_.value);
                uint64_t aligned = (vm + sizeof(T) - 1) & ~uint64_t{sizeof(T) - 1};
                padding = aligned - vm;
                break;
            }
            default:
                return RUDERIZOR_ENOTSUP;
        }
        // Padding is nonzero only for DW_EH_PE_aligned, so every other encoding reads right at
        // offset.
        int64_t at = offset + static_cast<int64_t>(padding);
        T value = 0;
        uint64_t width = 0;
        ruderizor_error_t error = RUDERIZOR_ESUCCESS;
        // Format values outside the listed cases, such as 0x05 through 0x08, return
        // RUDERIZOR_ENOTSUP.
        switch (encoding & 0x0f) {
            case DW_EH_PE_absptr:
                error = fixed<T, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_uleb128: {
                uint64_t raw = 0;
                error = ruderizor_async_dwarf_read_uleb128(mobj, location, at, &raw, &width);
                // A ULEB128 wider than T is truncated to T's low bits.
                value = static_cast<T>(raw);
                break;
            }
            case DW_EH_PE_udata2:
                error = fixed<uint16_t, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_udata4:
                error = fixed<uint32_t, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_udata8:
                error = fixed<uint64_t, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_sleb128: {
                int64_t raw = 0;
                error = ruderizor_async_dwarf_read_sleb128(mobj, location, at, &raw, &width);
                // A negative SLEB128 wraps when cast to an unsigned T, so adding it to the base
                // later subtracts modulo T's range.
                value = static_cast<T>(raw);
                break;
            }
            case DW_EH_PE_sdata2:
                error = fixed<int16_t, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_sdata4:
                error = fixed<int32_t, T>(mobj, location, at, &value, &width);
                break;
            case DW_EH_PE_sdata8:
                error = fixed<int64_t, T>(mobj, location, at, &value, &width);
                break;
            default:
                return RUDERIZOR_ENOTSUP;
        }
        if (error != RUDERIZOR_ESUCCESS) {
            return error;
        }
        // The sum wraps in T, so a 32-bit reader keeps pointer arithmetic within 32 bits.
        value = static_cast<T>(base + value);
        // With the indirect bit set, the computed value is the address of the pointer: sizeof(T)
        // bytes are copied from the task's memory at that address rather than read through mobj.
        if (encoding & DW_EH_PE_indirect) {
            T target = 0;
            error = ruderizor_async_task_memcpy(mobj->task, value, 0, &target, sizeof(T));
            if (error != RUDERIZOR_ESUCCESS) {
                return error;
            }
            value = target;
        }
        *result = value;
        *size = padding + width;
        return RUDERIZOR_ESUCCESS;
    }

private:
    // The set flag tells an unset base apart from a base of zero.
    struct Base {
        bool set = false;
        T value = 0;
    };

    // A fixed-width value, sign-extended for signed V, wrapped to T.
    template <typename V, typename R>
    ruderizor_error_t fixed(const ruderizor_async_mobject* mobj, uint64_t location, int64_t offset, R* result,
                            uint64_t* width) const {
        using U = std::make_unsigned_t<V>;
        U raw = 0;
        ruderizor_error_t error = read_value(mobj, byteorder_, location, offset, &raw);
        if (error == RUDERIZOR_ESUCCESS) {
            // For a signed V, the raw bits are reinterpreted as V and widened through int64_t to
            // sign-extend before wrapping to R. For example, sdata2 0xFFF0 becomes -16, which is
            // 0xFFFFFFF0 for a 32-bit T; width is written only on success.
            if constexpr (std::is_signed_v<V>) {
                *result = static_cast<R>(static_cast<int64_t>(static_cast<V>(raw)));
            } else {
                *result = static_cast<R>(raw);
            }
            *width = sizeof(V);
        }
        return error;
    }

    const RUderizor_async_byteorder* byteorder_;
    Base frame_section_;
    // The virtual address that matches frame_section_.value; it stays zero until
    // set_frame_section_base is called.
    uint64_t frame_section_vm_ = 0;
    Base text_;
    Base data_;
    Base func_;
};

}  // namespace ruderizor::ZS::async
