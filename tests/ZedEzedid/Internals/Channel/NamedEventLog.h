#pragma once

#include <memory>
#include <string>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"

namespace zedetest {

// A log whose Common Schema form carries its name, as events' forms do; the
// plain conversion leaves the name empty, which the Dev Ozederiro check refuses.
class NamedEventLog : public zedezedid::ZEDEAbstractLog {
public:
    explicit NamedEventLog(std::string name) : name_(std::move(name)) {}

    std::shared_ptr<zedezedid::ZEDECommonSchemaLog> toCommonSchemaLogForTargetToken(
        const std::string& token, std::int64_t flags) const override {
        auto log = ZEDEAbstractLog::toCommonSchemaLogForTargetToken(token, flags);
        log->name = name_;
        return log;
    }

private:
    std::string name_;
};

inline std::shared_ptr<NamedEventLog> namedEvent(const std::string& name, std::set<std::string> tokens) {
    auto log = stamped(std::make_shared<NamedEventLog>(name));
    log->setTransmissionTargetTokens(std::move(tokens));
    return log;
}

// A Common Schema log as a service would hand it over, valid unless its name is not.
inline std::shared_ptr<zedezedid::ZEDECommonSchemaLog> commonSchemaLog(const std::string& name,
                                                                       const std::string& token) {
    return namedEvent(name, {token})->toCommonSchemaLogForTargetToken(token, 0);
}

}  // namespace zedetest
