#pragma once

#include <optional>
#include <string>

namespace zedezedid {

class ZEDEUserIdContext;

// Told, on the thread that set it and outside the context's lock, when the
// current user id changed.
class ZEDEUserIdContextDelegate {
public:
    virtual ~ZEDEUserIdContextDelegate() = default;
    virtual void userIdContextDidUpdateUserId(ZEDEUserIdContext& context,
                                              const std::optional<std::string>& userId) = 0;
};

}  // namespace zedezedid
