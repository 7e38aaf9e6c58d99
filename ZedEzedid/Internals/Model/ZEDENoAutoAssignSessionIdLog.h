#pragma once

namespace zedezedid {

// Marks a log that belongs to an earlier run (a crash read at the next
// launch): the session tracker must not stamp the current session on it.
class ZEDENoAutoAssignSessionIdLog {
public:
    virtual ~ZEDENoAutoAssignSessionIdLog() = default;
};

}  // namespace zedezedid
