#pragma once

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Model/ZEDENoAutoAssignSessionIdLog.h"

namespace zedezedid {

// Announces a new usage session, type "startSession". Its "sid" is the
// session it announces, so the session tracker never stamps another on it.
// JSON and archive are the base log's.
class ZEDEStartSessionLog : public ZEDEAbstractLog, public ZEDENoAutoAssignSessionIdLog {
public:
    static constexpr const char kClassName[] = "ZEDEStartSessionLog";

    ZEDEStartSessionLog() { type = "startSession"; }

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override {
        return dynamic_cast<const ZEDEStartSessionLog*>(&other) && ZEDEAbstractLog::isEqual(other);
    }
};

}  // namespace zedezedid
