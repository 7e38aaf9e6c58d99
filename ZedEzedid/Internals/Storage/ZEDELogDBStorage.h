#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZedEzedid/Internals/Storage/ZEDEDBStorage.h"
#include "ZedEzedid/Internals/Storage/ZEDEStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEEncrypter.h"

namespace zedezedid {

// The log store: one table "logs" in "Logs.sqlite". Each log is kept as its
// archive in Base64 with its group and priority; a Common Schema log also
// keeps one target token, encrypted, and that token's key in clear. When the
// file is full, logs of equal or lower priority go, oldest first, to make room.
// Batches handed out stay excluded from later loads until deleted (in memory,
// for the life of the process). Pending saves share one transaction, at most
// kMaxPendingSaves of them. Called from the telemetry queue only.
class ZEDELogDBStorage : public ZEDEDBStorage, public ZEDEStorage {
public:
    static constexpr std::uint32_t kSchemaVersion = 5;
    static constexpr const char kFileName[] = "Logs.sqlite";
    static constexpr const char kTableName[] = "logs";
    // Bounds what one commit holds, and so how long the first answer waits.
    static constexpr std::size_t kMaxPendingSaves = 50;

    ZEDELogDBStorage();
    // Answers the saves still pending.
    ~ZEDELogDBStorage() override;

    using ZEDEStorage::saveLog;
    void saveLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId, std::uint32_t flags,
                 ZEDESaveCompletion completion) override;
    void commitPendingSaves() override;
    std::size_t pendingSavesCount() const { return pendingSaves_.size(); }
    std::uint64_t countLogs() override;
    std::uint64_t countLogsWithGroupId(const std::string& groupId) override;
    ZEDELogs deleteLogsWithGroupId(const std::string& groupId) override;
    void deleteLogsWithBatchId(const std::string& batchId, const std::string& groupId) override;
    bool loadLogsWithGroupId(const std::string& groupId, std::size_t limit,
                             const std::vector<std::string>& excludedTargetKeys,
                             const ZEDELoadLogsCompletion& completion) override;
    void setMaxStorageSize(std::int64_t sizeInBytes, const std::function<void(bool)>& completion) override;

    void customizeDatabase(sqlite3* database) override;
    void migrateDatabase(sqlite3* database, std::uint32_t fromVersion) override;

    static ZEDEDBSchema logsSchema();
    // "(?,?,?)" for three.
    static std::string buildKeyFormatWithCount(std::size_t count);
    // Deletes the rows whose `columnName` holds one of `values` (bound, never
    // written into the SQL text); answers SQLite's result code.
    static int deleteLogsFromDBWithColumnValues(const std::vector<ZEDEDBValue>& values,
                                                const std::string& columnName, sqlite3* database);

private:
    struct StoredLog {
        std::int64_t id;
        std::shared_ptr<ZEDEAbstractLog> log;
    };
    struct PendingSave {
        enum class Stage {
            Failed,
            // In the open transaction.
            Written,
            Committed,
        };
        ZEDESaveCompletion completion;
        Stage stage;
        // The row's id once written.
        std::int64_t id;
    };

    // SQLite's result of writing the log's row in the open transaction.
    int writeLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId, std::uint32_t flags,
                 std::int64_t& id);
    // Whether the file's size limit leaves room for a log text of this
    // length; the room it may take is then counted as used until the next
    // commit.
    bool hasRoomFor(std::size_t textLength);

    int insertMakingRoom(sqlite3* database, const std::string& insert, const ZEDEStorageBindableArray& values,
                         std::size_t textLength, std::int64_t priority);
    std::vector<StoredLog> logsWithCondition(const std::string& condition,
                                             const ZEDEStorageBindableArray& values);
    void deleteLogsFromDBWithColumnValues(const std::vector<ZEDEDBValue>& values,
                                          const std::string& columnName);

    std::size_t idColumnIndex_ = 0;
    std::size_t groupIdColumnIndex_ = 0;
    std::size_t logColumnIndex_ = 0;
    std::size_t targetTokenColumnIndex_ = 0;
    // (group id, batch id) → ids in load order. Matched as a pair: one group
    // id may begin with another ("Crashes", "CrashesBuffer").
    std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> batches_;
    ZEDEEncrypter targetTokenEncrypter_;
    std::vector<PendingSave> pendingSaves_;
    // Pages known to be free, less the estimates of the rows written since.
    std::int64_t roomLeft_ = 0;
    // Committed rows whose saves are still to be answered.
    std::vector<std::int64_t> unansweredIds_;
};

}  // namespace zedezedid
