#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

std::optional<std::string> ZEDELogContainer::serializeLogWithPrettyPrinting(bool prettyPrint) const {
    ZEDEJson list = ZEDEJson::array();
    for (const auto& log : logs) {
        if (!log) {
            continue;
        }
        if (auto json = log->serializeToDictionary(); !json.is_null()) {
            list.push_back(std::move(json));
        }
    }
    ZEDEJson body = ZEDEJson::object();
    body["logs"] = std::move(list);
    return ZEDEJsonText(body, prettyPrint);
}

bool ZEDELogContainer::isValid() const {
    if (logs.empty()) {
        ZEDELogVerbose(kZEDELogTag,
                       [] { return std::string("ZEDELogContainer: there are no logs in container."); });
        return false;
    }
    for (const auto& log : logs) {
        if (!log || !log->isValid()) {
            return false;
        }
    }
    return true;
}

}  // namespace zedezedid
