#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zedezedid {

class ZEDEAbstractLog;

using ZEDELogs = std::vector<std::shared_ptr<ZEDEAbstractLog>>;
// Gets the logs of a batch and its id (nothing when no log was read).
using ZEDELoadLogsCompletion =
    std::function<void(const ZEDELogs& logs, const std::optional<std::string>& batchId)>;

// Where channel units keep their logs until the ingestion confirmed them.
class ZEDEStorage {
public:
    virtual ~ZEDEStorage() = default;

    // True once the log is stored; the low 8 bits of `flags` are its priority.
    virtual bool saveLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId,
                         std::uint32_t flags) = 0;
    virtual std::uint64_t countLogs() = 0;
    // Removes the group's logs and answers them.
    virtual ZEDELogs deleteLogsWithGroupId(const std::string& groupId) = 0;
    virtual void deleteLogsWithBatchId(const std::string& batchId, const std::string& groupId) = 0;
    // Hands up to `limit` logs of the group to the completion as a new batch,
    // before returning; answers whether more logs wait.
    virtual bool loadLogsWithGroupId(const std::string& groupId, std::size_t limit,
                                     const std::vector<std::string>& excludedTargetKeys,
                                     const ZEDELoadLogsCompletion& completion) = 0;
    virtual void setMaxStorageSize(std::int64_t sizeInBytes, const std::function<void(bool)>& completion) = 0;
};

}  // namespace zedezedid
