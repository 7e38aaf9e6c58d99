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

// Whether a saved log is kept for good: true only once the write holding it
// is committed.
using ZEDESaveCompletion = std::function<void(bool stored)>;

// Where channel units keep their logs until the ingestion confirmed them.
// Consecutive saves are grouped: they share one commit, and each learns its
// outcome only when that commit has ended.
class ZEDEStorage {
public:
    virtual ~ZEDEStorage() = default;

    // Adds the log to the pending saves; the low 8 bits of `flags` are its
    // priority. `completion` is answered once the pending saves are committed:
    // by commitPendingSaves(), when a bounded number is pending, or first thing
    // in any other call of the store, so every other call sees the saves made
    // before it. Answers come in the order of the saves.
    virtual void saveLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId,
                         std::uint32_t flags, ZEDESaveCompletion completion) = 0;
    // Commits the pending saves and answers each of them: all fail together
    // when the commit fails.
    virtual void commitPendingSaves() = 0;
    // Saves one log with any still pending: true once it is committed.
    bool saveLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId,
                 std::uint32_t flags) {
        bool stored = false;
        saveLog(log, groupId, flags, [&stored](bool committed) { stored = committed; });
        commitPendingSaves();
        return stored;
    }
    virtual std::uint64_t countLogs() = 0;
    // The stored logs of one group, those handed out in batches included.
    virtual std::uint64_t countLogsWithGroupId(const std::string& groupId) = 0;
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
