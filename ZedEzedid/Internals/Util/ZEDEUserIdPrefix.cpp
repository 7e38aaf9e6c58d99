/*
 * Adds the custom kind prefix to user ids that carry no kind.
 */
#include "ZedEzedid/Internals/Util/ZEDEUserIdPrefix.h"

namespace zedezedid {

std::optional<std::string> ZEDEPrefixedUserIdFromUserId(const std::optional<std::string>& userId) {
    // "alice" becomes "c:alice", and an empty id becomes "c:".
    if (!userId || userId->find(':') != std::string::npos) {
        return userId;
    }
    return "c:" + *userId;
}

}  // namespace zedezedid
