#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zedezedid {

// A value that a query binds to one of its parameters.
class ZEDEStorageBindable {
public:
    virtual ~ZEDEStorageBindable() = default;
    // Binds at the 1-based parameter `index`; answers SQLite's result code.
    virtual int bindWithStatement(sqlite3_stmt* statement, int index) const = 0;
};

// Binds its number as a 64-bit integer.
class ZEDEStorageNumberType : public ZEDEStorageBindable {
public:
    explicit ZEDEStorageNumberType(std::int64_t value) : value(value) {}
    int bindWithStatement(sqlite3_stmt* statement, int index) const override;
    std::int64_t value;
};

// Binds its text as UTF-8, or NULL when absent. SQLite reads the text where
// it is, without a copy, so the value must stay unchanged until the statement
// is reset or its bindings cleared; queries hold their values that long.
class ZEDEStorageTextType : public ZEDEStorageBindable {
public:
    explicit ZEDEStorageTextType(std::optional<std::string> value) : value(std::move(value)) {}
    int bindWithStatement(sqlite3_stmt* statement, int index) const override;
    std::optional<std::string> value;
};

// The parameter values of one query, in parameter order. They are kept in
// the array itself: every save binds a few, and one allocation each cost
// more than the binding.
class ZEDEStorageBindableArray {
public:
    void addString(std::optional<std::string> value);
    void addNumber(std::int64_t value);
    // Room for `count` values without growing.
    void reserve(std::size_t count) { array.reserve(count); }
    // Binds value i at parameter i + 1; the first failure is logged and
    // answered, later values are left unbound. The array must outlive the
    // statement's use of the values.
    int bindAllValuesWithStatement(sqlite3_stmt* statement, sqlite3* database) const;

    std::vector<std::variant<ZEDEStorageTextType, ZEDEStorageNumberType>> array;
};

}  // namespace zedezedid
