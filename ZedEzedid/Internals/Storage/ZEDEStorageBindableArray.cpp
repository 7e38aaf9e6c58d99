/*
 * Binds a query's parameter values to a SQLite statement: each number or text value binds itself,
 * and the array walks its values in order and stops at the first failure. Text is bound in place
 * with SQLITE_STATIC, so the strings must stay valid while the statement uses them.
 */
#include "ZedEzedid/Internals/Storage/ZEDEStorageBindableArray.h"

#include <sqlite3.h>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

int ZEDEStorageNumberType::bindWithStatement(sqlite3_stmt* statement, int index) const {
    return sqlite3_bind_int64(statement, index, value);
}

int ZEDEStorageTextType::bindWithStatement(sqlite3_stmt* statement, int index) const {
    // An absent value binds SQL NULL, not an empty string.
    if (!value) {
        return sqlite3_bind_null(statement, index);
    }
    // The explicit byte length means no terminator is read and embedded zero bytes are kept.
    return sqlite3_bind_text64(statement, index, value->data(), value->size(), SQLITE_STATIC, SQLITE_UTF8);
}

void ZEDEStorageBindableArray::addString(std::optional<std::string> value) {
    array.emplace_back(std::in_place_type<ZEDEStorageTextType>, std::move(value));
}

void ZEDEStorageBindableArray::addNumber(std::int64_t value) {
    array.emplace_back(std::in_place_type<ZEDEStorageNumberType>, value);
}

int ZEDEStorageBindableArray::bindAllValuesWithStatement(sqlite3_stmt* statement, sqlite3* database) const {
    for (std::size_t i = 0; i < array.size(); ++i) {
        // SQLite numbers parameters from 1, so array entry 0 binds parameter 1.
        const int index = static_cast<int>(i) + 1;
        // Both variant types derive from ZEDEStorageBindable, so one visitor reaches either
        // through the base call.
        const int result = std::visit(
            [&](const ZEDEStorageBindable& value) { return value.bindWithStatement(statement, index); },
            array[i]);
        if (result != SQLITE_OK) {
            ZEDELogError(kZEDELogTag, [&] {
                return "Binding query parameter " + std::to_string(index) +
                       " failed with error: " + std::to_string(result) +
                       ". Message: " + sqlite3_errmsg(database);
            });
            return result;
        }
    }
    return SQLITE_OK;
}

}  // namespace zedezedid
