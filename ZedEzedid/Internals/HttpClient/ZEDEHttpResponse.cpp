/*
 * Finds an answer's header by comparing each stored field name with `name`, ignoring case, and
 * returns a copy of the first match.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpResponse.h"

#include <strings.h>

namespace zedezedid {

std::optional<std::string> ZEDEHttpResponse::valueForHeader(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        // Equal lengths are checked first, so strncasecmp compares whole names: "Retry" never
        // matches "Retry-After".
        if (field.size() == name.size() && strncasecmp(field.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace zedezedid
