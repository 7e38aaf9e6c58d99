#pragma once

#include <cstdint>
#include <cstring>

// The rule set a call-frame program builds: how to find the canonical frame
// address (CFA) and where each register of the caller was saved. Fixed size
// (6 levels for DW_CFA_remember_state, 100 register rules shared by all
// levels, a 14-bucket table per level), so it lives on a signal handler's
// stack.
namespace ruderizor::ZS::async {

enum ruderizor_dwarf_cfa_reg_rule_t : uint32_t {
    // Saved at CFA + N.
    RUDERIZOR_DWARF_CFA_REG_RULE_OFFSET = 0,
    // The value is CFA + N.
    RUDERIZOR_DWARF_CFA_REG_RULE_VAL_OFFSET = 1,
    // Held in another register.
    RUDERIZOR_DWARF_CFA_REG_RULE_REGISTER = 2,
    // Saved at the address an expression computes (value: the expression's
    // length field).
    RUDERIZOR_DWARF_CFA_REG_RULE_EXPRESSION = 3,
    // The value is what an expression computes.
    RUDERIZOR_DWARF_CFA_REG_RULE_VAL_EXPRESSION = 4,
    RUDERIZOR_DWARF_CFA_REG_RULE_SAME_VALUE = 5,
};

enum dwarf_cfa_rule_type : uint32_t {
    DWARF_CFA_RULE_UNDEFINED = 0,
    DWARF_CFA_RULE_EXPRESSION = 1,
    DWARF_CFA_RULE_REGISTER_OFFSET = 2,
    DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED = 3,
};

template <typename T>
struct dwarf_cfa_rule {
    dwarf_cfa_rule_type type = DWARF_CFA_RULE_UNDEFINED;
    // Register number, or the expression's address.
    uint64_t reg_or_expression = 0;
    // Offset (signed for DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED), or the
    // expression's length.
    T offset_or_length = 0;
};

template <typename T, typename S>
class dwarf_cfa_state {
public:
    static constexpr uint8_t kLevels = 6;
    static constexpr uint8_t kEntries = 100;
    static constexpr uint8_t kBuckets = 14;
    static constexpr uint8_t kEnd = 0xff;

    dwarf_cfa_state() { reset(); }

    void reset() {
        level_ = 0;
        memset(heads_, kEnd, sizeof(heads_));
        memset(counts_, 0, sizeof(counts_));
        for (auto& cfa : cfa_) {
            cfa = {};
        }
        for (uint8_t i = 0; i < kEntries; ++i) {
            entries_[i].next = static_cast<uint8_t>(i + 1 < kEntries ? i + 1 : kEnd);
        }
        free_ = 0;
    }

    // Sets or replaces the rule for `regnum`; false when the pool is used up.
    bool set_register(uint32_t regnum, ruderizor_dwarf_cfa_reg_rule_t rule, T value) {
        uint8_t& head = heads_[level_][regnum % kBuckets];
        uint8_t* link = &head;
        while (*link != kEnd) {
            Entry& entry = entries_[*link];
            if (entry.regnum == regnum) {
                entry.rule = rule;
                entry.value = value;
                return true;
            }
            link = &entry.next;
        }
        if (free_ == kEnd) {
            return false;
        }
        uint8_t index = free_;
        free_ = entries_[index].next;
        entries_[index] = Entry{value, regnum, rule, kEnd};
        *link = index;
        counts_[level_] += 1;
        return true;
    }

    bool get_register_rule(uint32_t regnum, ruderizor_dwarf_cfa_reg_rule_t* rule, T* value) const {
        for (uint8_t index = heads_[level_][regnum % kBuckets]; index != kEnd; index = entries_[index].next) {
            if (entries_[index].regnum == regnum) {
                *rule = entries_[index].rule;
                *value = entries_[index].value;
                return true;
            }
        }
        return false;
    }

    void remove_register(uint32_t regnum) {
        uint8_t* link = &heads_[level_][regnum % kBuckets];
        while (*link != kEnd) {
            uint8_t index = *link;
            if (entries_[index].regnum == regnum) {
                *link = entries_[index].next;
                entries_[index].next = free_;
                free_ = index;
                counts_[level_] -= 1;
                return;
            }
            link = &entries_[index].next;
        }
    }

    uint8_t get_register_count() const { return counts_[level_]; }

    void set_cfa_register(uint64_t regnum, T offset) {
        cfa_[level_] = {DWARF_CFA_RULE_REGISTER_OFFSET, regnum, offset};
    }
    void set_cfa_register_signed(uint64_t regnum, S offset) {
        cfa_[level_] = {DWARF_CFA_RULE_REGISTER_OFFSET_SIGNED, regnum, static_cast<T>(offset)};
    }
    void set_cfa_expression(uint64_t address, T length) {
        cfa_[level_] = {DWARF_CFA_RULE_EXPRESSION, address, length};
    }
    dwarf_cfa_rule<T> get_cfa_rule() const { return cfa_[level_]; }

    // A new level starting as a copy of the current one; false at the last
    // level or when the pool cannot hold the copies.
    bool push_state() {
        if (level_ + 1 >= kLevels) {
            return false;
        }
        uint8_t from = level_;
        level_ += 1;
        cfa_[level_] = cfa_[from];
        for (uint8_t bucket = 0; bucket < kBuckets; ++bucket) {
            for (uint8_t index = heads_[from][bucket]; index != kEnd; index = entries_[index].next) {
                if (!set_register(entries_[index].regnum, entries_[index].rule, entries_[index].value)) {
                    clear_level();
                    level_ = from;
                    return false;
                }
            }
        }
        return true;
    }

    bool pop_state() {
        if (level_ == 0) {
            return false;
        }
        clear_level();
        level_ -= 1;
        return true;
    }

    // Replaces this state's current level with `other`'s current level.
    bool copy_level_from(const dwarf_cfa_state& other) {
        clear_level();
        cfa_[level_] = other.cfa_[other.level_];
        bool complete = true;
        other.for_each([&](uint32_t regnum, ruderizor_dwarf_cfa_reg_rule_t rule, T value) {
            complete = set_register(regnum, rule, value) && complete;
        });
        return complete;
    }

    // Calls f(regnum, rule, value) for every rule of the current level,
    // bucket by bucket, each chain in order.
    template <typename F>
    void for_each(F&& f) const {
        for (uint8_t bucket = 0; bucket < kBuckets; ++bucket) {
            for (uint8_t index = heads_[level_][bucket]; index != kEnd; index = entries_[index].next) {
                f(entries_[index].regnum, entries_[index].rule, entries_[index].value);
            }
        }
    }

private:
    struct Entry {
        T value;
        uint32_t regnum;
        ruderizor_dwarf_cfa_reg_rule_t rule;
        uint8_t next;
    };

    void clear_level() {
        for (uint8_t bucket = 0; bucket < kBuckets; ++bucket) {
            uint8_t index = heads_[level_][bucket];
            while (index != kEnd) {
                uint8_t following = entries_[index].next;
                entries_[index].next = free_;
                free_ = index;
                index = following;
            }
            heads_[level_][bucket] = kEnd;
        }
        counts_[level_] = 0;
        cfa_[level_] = {};
    }

    uint8_t level_;
    dwarf_cfa_rule<T> cfa_[kLevels];
    uint8_t heads_[kLevels][kBuckets];
    uint8_t counts_[kLevels];
    Entry entries_[kEntries];
    uint8_t free_;
};

}  // namespace ruderizor::ZS::async
