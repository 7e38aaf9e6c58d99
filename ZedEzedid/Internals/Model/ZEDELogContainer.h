#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

namespace zedezedid {

// One batch of logs on its way to an ingestion endpoint, under the batch id
// the log store gave it.
class ZEDELogContainer {
public:
    ZEDELogContainer(std::optional<std::string> batchId, std::vector<std::shared_ptr<ZEDEAbstractLog>> logs)
        : batchId(std::move(batchId)), logs(std::move(logs)) {}

    std::optional<std::string> batchId;
    std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;

    // {"logs":[...]}: each log's JSON object in order. The batch id is not
    // part of it. "/" is never escaped. The compact form is written without
    // building a tree.
    std::optional<std::string> serializeLog() const { return serializeLogWithPrettyPrinting(false); }
    std::optional<std::string> serializeLogWithPrettyPrinting(bool prettyPrint) const;
    // At least one log, and every log valid (stops at the first that is not).
    bool isValid() const;
};

}  // namespace zedezedid
