/*
 * Keeps logs in one SQLite table: each row holds a group id, the log archived as Base64 text, an
 * encrypted target token with its key, and a priority taken from the low byte of the save flags.
 * Saves are written into one open transaction and answered in order when it commits. That happens
 * once kMaxPendingSaves are pending, and before every count, load, delete, limit change and
 * destruction. Loads hand out rows as batches under a new UUID, and rows held by the group's
 * batches or by saves still being answered are left out. An insert that meets a full store evicts
 * the oldest rows of equal or lower priority until it fits.
 */
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Internals/Util/ZEDEBase64.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

namespace zedezedid {
namespace {

// Column names of the logs table; the schema, the column indexes and every query text are built
// from these same constants.
constexpr const char kId[] = "id";
constexpr const char kGroupId[] = "groupId";
constexpr const char kLog[] = "log";
constexpr const char kTargetToken[] = "targetToken";
constexpr const char kTargetKey[] = "targetKey";
constexpr const char kPriority[] = "priority";

// Quotes a table or column name for SQL text; a name outside [A-Za-z0-9_]+ stops the process.
std::string q(const std::string& name) {
    return ZEDEDBStorage::quotedIdentifier(name);
}

// Renders one value for log messages only: text as is, an integer in decimal, NULL as "(null)".
std::string valueText(const ZEDEDBValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    return "(null)";
}

// Joins values with `separator` between them, none before the first: ids 3 and 7 with "','" give
// "3','7". Each value is wrapped in a ZEDEDBValue, so both row ids and column values can be
// passed.
template <typename Values>
std::string joined(const Values& values, const std::string& separator) {
    std::string text;
    for (const auto& value : values) {
        text += (text.empty() ? "" : separator) + valueText(ZEDEDBValue(value));
    }
    return text;
}

}  // namespace

// One table whose columns come in this order; the order fixes the positions cached by the
// constructor and read from "SELECT *" rows.
ZEDEDBSchema ZEDELogDBStorage::logsSchema() {
    return {{kTableName,
             {{kId, {"INTEGER", "PRIMARY KEY", "AUTOINCREMENT"}},
              {kGroupId, {"TEXT", "NOT NULL"}},
              {kLog, {"TEXT", "NOT NULL"}},
              {kTargetToken, {"TEXT"}},
              {kTargetKey, {"TEXT"}},
              {kPriority, {"INTEGER"}}}}};
}

// Configuration is deferred so that customizeDatabase and migrateDatabase, called while
// configuring, reach this class's overrides.
ZEDELogDBStorage::ZEDELogDBStorage()
    : ZEDEDBStorage(logsSchema(), kSchemaVersion, kFileName, DeferConfiguration{}) {
    initialize();
    // Positions are cached once; logsWithCondition reads rows by these positions instead of
    // looking up names per row.
    const auto indexes = columnsIndexes(schema()).at(kTableName);
    idColumnIndex_ = indexes.at(kId);
    groupIdColumnIndex_ = indexes.at(kGroupId);
    logColumnIndex_ = indexes.at(kLog);
    targetTokenColumnIndex_ = indexes.at(kTargetToken);
}

// Called for a new file and after each migration; the priority index serves the eviction query,
// which filters and orders by priority.
void ZEDELogDBStorage::customizeDatabase(sqlite3* database) {
    executeNonSelectionQuery(
        "CREATE INDEX \"ix_logs_priority\" ON " + q(kTableName) + " (" + q(kPriority) + ")", database);
}

// Any version change drops the table with all its stored logs and recreates it empty;
// `fromVersion` is not consulted.
void ZEDELogDBStorage::migrateDatabase(sqlite3* database, std::uint32_t) {
    executeNonSelectionQuery("DROP TABLE IF EXISTS " + q(kTableName) + ";", database);
    createTablesWithSchema(schema(), database);
    customizeDatabase(database);
}

// Answers every save still pending, committing its transaction if one is open.
ZEDELogDBStorage::~ZEDELogDBStorage() {
    commitPendingSaves();
}

void ZEDELogDBStorage::saveLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId,
                               std::uint32_t flags, ZEDESaveCompletion completion) {
    // Stays 0 when the write fails before an insert; only stored saves have their id used.
    std::int64_t id = 0;
    const int result = writeLog(log, groupId, flags, id);
    // A Written row is in the open transaction and not yet committed; a Committed one is already
    // durable.
    auto stage = PendingSave::Stage::Failed;
    if (result == SQLITE_OK) {
        // Without a transaction left, the row went in on its own after
        // SQLite ended the transaction (see below): it is committed already.
        stage = inTransaction() ? PendingSave::Stage::Written : PendingSave::Stage::Committed;
    }
    // This runs after failed writes too: any save still marked Written lost its row when the
    // transaction ended.
    if (!inTransaction()) {
        // A store out of room makes SQLite roll the whole transaction back,
        // with the rows written before this one.
        long lost = 0;
        for (auto& save : pendingSaves_) {
            if (save.stage == PendingSave::Stage::Written) {
                save.stage = PendingSave::Stage::Failed;
                ++lost;
            }
        }
        if (lost > 0) {
            ZEDELogError(kZEDELogTag, [lost] {
                return "The transaction of " + std::to_string(lost) + " pending log(s) was rolled back.";
            });
        }
    }
    // Saves are answered in the order they were made, including failed ones.
    pendingSaves_.push_back({std::move(completion), stage, id});
    if (pendingSaves_.size() >= kMaxPendingSaves) {
        commitPendingSaves();
    }
}

void ZEDELogDBStorage::commitPendingSaves() {
    if (pendingSaves_.empty() && !inTransaction()) {
        return;
    }
    // Answers may call the store again; they find nothing pending.
    const auto saves = std::exchange(pendingSaves_, {});
    // Taken before committing, so a completion that calls back into the store finds nothing
    // pending and the early return above applies.
    const bool committed = commitTransaction() == SQLITE_OK;
    // Forces the next hasRoomFor to ask the file again, as committed writes and deletions changed
    // its page count.
    roomLeft_ = 0;
    // A Written save counts as stored only if this commit succeeded; a failed commit is rolled
    // back as a whole.
    const auto stored = [committed](const PendingSave& save) {
        return save.stage == PendingSave::Stage::Committed ||
               (committed && save.stage == PendingSave::Stage::Written);
    };
    // A log is loaded for sending only once it is answered, as when each
    // commit held one log: an answer that sends a batch must not take the
    // group's later logs along before they are answered.
    for (const auto& save : saves) {
        // All stored ids are listed first and removed one by one as each is answered, so while
        // save 1 is answered, the ids of saves 2 and 3 are still excluded from loads.
        if (stored(save)) {
            unansweredIds_.push_back(save.id);
        }
    }
    for (const auto& save : saves) {
        std::erase(unansweredIds_, save.id);
        if (save.completion) {
            save.completion(stored(save));
        }
    }
}

// Estimates in pages whether the next row fits, so pending rows can be committed before an insert
// that would find the store full.
bool ZEDELogDBStorage::hasRoomFor(std::size_t textLength) {
    // A failed configuration leaves the page size 0; answering true avoids dividing by it below.
    if (pageSize() == 0) {
        return true;
    }
    // The text's overflow pages at half use, and a margin for the pages the
    // table, its index and the page map may split into.
    const std::int64_t needed = static_cast<std::int64_t>(textLength) / (pageSize() / 2) + 8;
    // With 4096-byte pages, a 10000-byte text needs 10000 / 2048 + 8 = 12 pages.
    if (roomLeft_ < needed) {
        // Asked of the file once a commit and then only when the estimate
        // runs out: each question is a statement SQLite prepares anew.
        executeQueryUsingBlock([&](sqlite3* database) {
            // Pages allowed minus pages used plus free pages: a 10 MiB limit gives 2560 pages, so
            // with 2000 used and 40 free, 600 remain.
            roomLeft_ = maxSizeInBytes() / pageSize() - getPageCountInOpenedDatabase(database) +
                        querySingleValue("PRAGMA freelist_count;", database);
            return SQLITE_OK;
        });
    }
    if (roomLeft_ < needed) {
        return false;
    }
    // The estimate is spent locally, so the next saves of this transaction need not ask the file.
    roomLeft_ -= needed;
    return true;
}

int ZEDELogDBStorage::writeLog(const std::shared_ptr<ZEDEAbstractLog>& log, const std::string& groupId,
                               std::uint32_t flags, std::int64_t& id) {
    // A null log or a failed archive writes nothing; saveLog records the save as Failed.
    if (!log) {
        return SQLITE_MISUSE;
    }
    auto archive = ZEDEUtility::archiveKeyedBase64(log);
    if (!archive) {
        return SQLITE_MISUSE;
    }
    std::string text = std::move(*archive);
    const std::size_t textLength = text.size();
    // Only the low byte is stored: flags 0x102 give priority 2.
    const std::int64_t priority = flags & 0xFF;
    ZEDEStorageBindableArray values;
    values.reserve(5);
    values.addString(groupId);
    values.addString(std::move(text));
    // Built once: every save runs one of the two.
    static const std::string insertWithTarget = "INSERT INTO " + q(kTableName) + " (" + q(kGroupId) + ", " +
                                                q(kLog) + ", " + q(kTargetToken) + ", " + q(kTargetKey) +
                                                ", " + q(kPriority) + ") VALUES (?, ?, ?, ?, ?)";
    static const std::string insertPlain = "INSERT INTO " + q(kTableName) + " (" + q(kGroupId) + ", " +
                                           q(kLog) + ", " + q(kPriority) + ") VALUES (?, ?, ?)";
    const std::string* insert = &insertPlain;
    // Only common-schema logs carry target columns; other logs use the shorter insert and leave
    // both columns NULL.
    if (dynamic_cast<const ZEDECommonSchemaLog*>(log.get())) {
        std::optional<std::string> token;
        // Only the first token of the log's set is stored, encrypted, with the key derived from
        // it; an empty set stores NULL in both.
        if (const auto tokens = log->transmissionTargetTokens(); tokens && !tokens->empty()) {
            token = *tokens->begin();
        }
        values.addString(token ? targetTokenEncrypter_.encryptString(*token) : std::nullopt);
        values.addString(ZEDEUtility::targetKeyFromTargetToken(token));
        insert = &insertWithTarget;
    }
    values.addNumber(priority);
    // Whether the open transaction holds rows whose saves are not yet answered; only then can a
    // failed insert take other saves down with it.
    const bool rowsPending = std::any_of(pendingSaves_.begin(), pendingSaves_.end(), [](const auto& save) {
        return save.stage == PendingSave::Stage::Written;
    });
    if (rowsPending && !hasRoomFor(textLength)) {
        // An insert that finds no room ends the transaction, and the pending
        // rows with it: they are committed first.
        commitPendingSaves();
    }
    // Joins the open transaction, or opens one when the commit above or an earlier one closed it.
    return executeInTransaction([&](sqlite3* database) {
        // The result is ignored here: the call only refreshes the estimate, which the last commit
        // reset to 0.
        if (!rowsPending) {
            // Asked once the transaction is open: outside one, each question
            // would take and release the file's locks on its own.
            hasRoomFor(textLength);
        }
        const int inserted = insertMakingRoom(database, *insert, values, textLength, priority);
        // Read on failure too; saveLog only keeps it for rows that were stored.
        id = sqlite3_last_insert_rowid(database);
        return inserted;
    });
}

int ZEDELogDBStorage::insertMakingRoom(sqlite3* database, const std::string& insert,
                                       const ZEDEStorageBindableArray& values, std::size_t textLength,
                                       std::int64_t priority) {
    // The limit the connection applies, known without asking the file.
    const auto maxSize = static_cast<std::uint64_t>(maxSizeInBytes());
    // A text as long as the whole limit can never fit, so no row is evicted for it.
    if (textLength >= maxSize) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Log is too large (" + std::to_string(textLength) +
                   " bytes) to store in database. Current maximum database size is " +
                   std::to_string(maxSize) + " bytes.";
        });
        return SQLITE_ERROR;
    }
    int result = executeNonSelectionQuery(insert, database, &values);
    if (result == SQLITE_FULL) {
        // The stored priority, not the raw flags: flags with higher bits set
        // must not let a normal log evict critical ones.
        ZEDEStorageBindableArray bound;
        bound.addNumber(priority);
        // Lowest priority first, then oldest by id, so eviction takes the least important, oldest
        // logs before others.
        const auto candidates =
            executeSelectionQuery("SELECT " + q(kId) + " FROM " + q(kTableName) + " WHERE " + q(kPriority) +
                                      " <= ? ORDER BY " + q(kPriority) + " ASC, " + q(kId) + " ASC",
                                  database, nullptr, &bound);
        long deleted = 0;
        // One row is deleted per retry, so no more rows are removed than the new log needs.
        for (const auto& candidate : candidates) {
            const int deletion = deleteLogsFromDBWithColumnValues({candidate[0]}, kId, database);
            if (deletion != SQLITE_OK) {
                result = deletion;
                break;
            }
            ++deleted;
            ZEDELogDebug(kZEDELogTag, [&] {
                return "Deleted a log with id " + valueText(candidate[0]) + " to store a new log.";
            });
            result = executeNonSelectionQuery(insert, database, &values);
            if (result != SQLITE_FULL) {
                break;
            }
        }
        if (deleted > 0) {
            ZEDELogDebug(kZEDELogTag, [deleted] {
                return "Log storage was over capacity, " + std::to_string(deleted) +
                       " oldest log(s) with equal or lower priority deleted.";
            });
        }
        if (result == SQLITE_FULL) {
            ZEDELogError(kZEDELogTag, [] {
                return std::string(
                    "Storage is full and no logs with equal or lower priority exist; discarding the log.");
            });
        }
    }
    // Reported for a row that fit at once or after evictions.
    if (result == SQLITE_OK) {
        const auto id = sqlite3_last_insert_rowid(database);
        ZEDELogVerbose(kZEDELogTag, [id] { return "Log is stored with id: '" + std::to_string(id) + "'"; });
    }
    return result;
}

// Commits first so rows of pending saves are counted.
std::uint64_t ZEDELogDBStorage::countLogs() {
    commitPendingSaves();
    return countEntriesForTable(kTableName);
}

// Pending rows are committed first so they are counted with their group.
std::uint64_t ZEDELogDBStorage::countLogsWithGroupId(const std::string& groupId) {
    commitPendingSaves();
    ZEDEStorageBindableArray values;
    values.addString(groupId);
    return countEntriesForTable(kTableName, q(kGroupId) + " = ?", &values);
}

// Commits pending rows before the limit changes, so the new limit is checked against the committed
// content.
void ZEDELogDBStorage::setMaxStorageSize(std::int64_t sizeInBytes,
                                         const std::function<void(bool)>& completion) {
    commitPendingSaves();
    ZEDEDBStorage::setMaxStorageSize(sizeInBytes, completion);
}

// Returns whether more matching rows remain beyond `limit`; the completion gets the logs and a
// batch id, or no id when nothing was loaded.
bool ZEDELogDBStorage::loadLogsWithGroupId(const std::string& groupId, std::size_t limit,
                                           const std::vector<std::string>& excludedTargetKeys,
                                           const ZEDELoadLogsCompletion& completion) {
    commitPendingSaves();
    // Rows whose saves are still being answered, plus rows already handed out in this group's open
    // batches, are not loaded again.
    std::vector<std::int64_t> excludedIds = unansweredIds_;
    for (const auto& [key, ids] : batches_) {
        if (key.first == groupId) {
            excludedIds.insert(excludedIds.end(), ids.begin(), ids.end());
        }
    }
    ZEDEStorageBindableArray values;
    values.addString(groupId);
    std::string condition = q(kGroupId) + " = ?";
    if (!excludedTargetKeys.empty()) {
        // Logs without a target key stay loadable while some targets pause.
        condition += " AND (" + q(kTargetKey) + " IS NULL OR " + q(kTargetKey) + " NOT IN " +
                     buildKeyFormatWithCount(excludedTargetKeys.size()) + ")";
        for (const auto& key : excludedTargetKeys) {
            values.addString(key);
        }
    }
    // Each excluded id is bound as its own placeholder, so the list length sets the placeholder
    // count.
    if (!excludedIds.empty()) {
        condition += " AND " + q(kId) + " NOT IN " + buildKeyFormatWithCount(excludedIds.size());
        for (const auto id : excludedIds) {
            values.addNumber(id);
        }
    }
    // One extra row is asked for to learn whether more exist: limit 50 asks for 51, and a 51st row
    // sets moreAvailable and is dropped. The maximum limit is kept as is, since adding 1 would
    // wrap it to 0.
    const std::size_t rowLimit = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    // Highest priority first, then oldest first within a priority.
    condition += " ORDER BY " + q(kPriority) + " DESC, " + q(kId) + " ASC LIMIT " + std::to_string(rowLimit);
    auto rows = logsWithCondition(condition, values);
    const bool moreAvailable = rows.size() > limit;
    if (moreAvailable) {
        rows.pop_back();
    }
    std::vector<std::int64_t> ids;
    ZEDELogs logs;
    for (const auto& row : rows) {
        ids.push_back(row.id);
        logs.push_back(row.log);
    }
    std::optional<std::string> batchId;
    // No batch is recorded for an empty load, so deleteLogsWithBatchId has nothing to find for it.
    if (!logs.empty()) {
        batchId = ZEDEMakeUuidString();
        batches_[{groupId, *batchId}] = ids;
        ZEDELogVerbose(kZEDELogTag, [&] {
            return "Load log(s) with id(s) '" + joined(ids, "','") + "' as batch Id:" + *batchId;
        });
    }
    if (completion) {
        completion(logs, batchId);
    }
    return moreAvailable;
}

// Commits pending saves first, then deletes the batch's rows by id.
void ZEDELogDBStorage::deleteLogsWithBatchId(const std::string& batchId, const std::string& groupId) {
    commitPendingSaves();
    const auto batch = batches_.find({groupId, batchId});
    // An unknown batch id, or one loaded for another group, is ignored.
    if (batch == batches_.end()) {
        return;
    }
    if (!batch->second.empty()) {
        deleteLogsFromDBWithColumnValues(std::vector<ZEDEDBValue>(batch->second.begin(), batch->second.end()),
                                         kId);
    }
    // The batch is forgotten even when its deletion failed, so those rows become loadable again.
    batches_.erase(batch);
}

// Loads every log of the group, then deletes them all and forgets the group's batches, returning
// what was stored.
ZEDELogs ZEDELogDBStorage::deleteLogsWithGroupId(const std::string& groupId) {
    commitPendingSaves();
    ZEDEStorageBindableArray values;
    values.addString(groupId);
    ZEDELogs logs;
    // Loading also deletes rows whose log cannot be unarchived, so those are not returned.
    for (auto& row : logsWithCondition(q(kGroupId) + " = ?", values)) {
        logs.push_back(std::move(row.log));
    }
    deleteLogsFromDBWithColumnValues({ZEDEDBValue(groupId)}, kGroupId);
    // Batch keys are (groupId, batchId); all batches of the group go, as their rows are deleted.
    std::erase_if(batches_, [&](const auto& batch) { return batch.first.first == groupId; });
    return logs;
}

// Runs "SELECT *" with `condition` appended after WHERE; the condition may carry ORDER BY and
// LIMIT, as loadLogsWithGroupId passes.
std::vector<ZEDELogDBStorage::StoredLog> ZEDELogDBStorage::logsWithCondition(
    const std::string& condition, const ZEDEStorageBindableArray& values) {
    std::string query = "SELECT * FROM " + q(kTableName);
    if (!condition.empty()) {
        query += " WHERE " + condition;
    }
    std::vector<StoredLog> result;
    for (const auto& row : executeSelectionQuery(query, &values)) {
        const ZEDEDBValue& id = row[idColumnIndex_];
        std::shared_ptr<ZEDEAbstractLog> log;
        if (const auto* text = std::get_if<std::string>(&row[logColumnIndex_])) {
            log = ZEDEUtility::unarchiveKeyedObject<ZEDEAbstractLog>(
                ZEDEDecodeBase64IgnoringUnknownCharacters(*text));
        }
        // A row that cannot be decoded would fail every later load too, so it is deleted and
        // skipped.
        if (!log) {
            ZEDELogError(kZEDELogTag,
                         [&] { return "Deserialization failed for log with Id " + valueText(id); });
            deleteLogsFromDBWithColumnValues({id}, kId);
            continue;
        }
        // A token that cannot be decrypted is logged, and the log is still returned without it.
        if (const auto* token = std::get_if<std::string>(&row[targetTokenColumnIndex_])) {
            if (token->empty()) {
                ZEDELogError(kZEDELogTag, [&] {
                    return "Unexpected empty target token for log with Id " + valueText(id) + ".";
                });
            } else if (const auto plain = targetTokenEncrypter_.decryptString(*token)) {
                log->addTransmissionTargetToken(*plain);
            } else {
                ZEDELogError(kZEDELogTag, [&] {
                    return "Failed to decrypt the target token for log with Id " + valueText(id) + ".";
                });
            }
        }
        // A row whose id is not an integer gets id 0.
        result.push_back({std::get_if<std::int64_t>(&id) ? std::get<std::int64_t>(id) : 0, std::move(log)});
    }
    return result;
}

// Runs the deletion on the store's kept connection; the result code is only logged.
void ZEDELogDBStorage::deleteLogsFromDBWithColumnValues(const std::vector<ZEDEDBValue>& values,
                                                        const std::string& columnName) {
    executeQueryUsingBlock(
        [&](sqlite3* database) { return deleteLogsFromDBWithColumnValues(values, columnName, database); });
}

// The description is built before binding, so both the success and failure messages name the
// values.
int ZEDELogDBStorage::deleteLogsFromDBWithColumnValues(const std::vector<ZEDEDBValue>& values,
                                                       const std::string& columnName, sqlite3* database) {
    const std::string description =
        "Deletion of log(s) by " + columnName + " with value(s) '" + joined(values, "','") + "'";
    ZEDEStorageBindableArray bound;
    // Each value is bound by its type; a NULL binds as NULL, which matches no row under IN.
    for (const auto& value : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            bound.addString(*text);
        } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
            bound.addNumber(*number);
        } else {
            bound.addString(std::nullopt);
        }
    }
    // One placeholder per value: three values give "IN (?,?,?)".
    const int result = executeNonSelectionQuery("DELETE FROM " + q(kTableName) + " WHERE " + q(columnName) +
                                                    " IN " + buildKeyFormatWithCount(values.size()),
                                                database, &bound);
    if (result == SQLITE_OK) {
        ZEDELogVerbose(kZEDELogTag, [&] { return description + " succeeded."; });
    } else {
        ZEDELogError(kZEDELogTag, [&] { return description + " failed."; });
    }
    return result;
}

// Returns a parenthesized list of `count` placeholders: 3 gives "(?,?,?)", 0 gives "()".
std::string ZEDELogDBStorage::buildKeyFormatWithCount(std::size_t count) {
    std::string text = "(";
    for (std::size_t i = 0; i < count; ++i) {
        text += i ? ",?" : "?";
    }
    return text + ")";
}

}  // namespace zedezedid
