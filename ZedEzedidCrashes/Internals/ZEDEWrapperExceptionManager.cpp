/*
 * Stores wrapper exceptions as archived files in the wrapper-exception folder, and at the next
 * launch ties the one saved while crashing to a crash report. Saving registers the archive
 * classes, archives the exception and writes the file. Loading reads and unarchives it, and
 * deletes a file that does not read back. Correlation fills a process-wide table keyed by incident
 * identifier, and UUID lookups check that table before the disk. Deletions touch only files, so
 * the table keeps its entries for the whole run.
 */
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"

#include <map>
#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"

namespace zedezedid {
namespace {

// Incident identifier -> the wrapper exception correlation gave it; lives for
// the process and is never emptied.
struct CorrelatedExceptions {
    std::mutex mutex;
    // Shared pointers, so each lookup returns the same object that correlation stored; the mutex
    // is needed because any thread may load or correlate.
    std::map<std::string, std::shared_ptr<ZEDEWrapperException>> byIncident;
};

CorrelatedExceptions& correlated() {
    // Allocated and never freed, so it is still usable while static objects are torn down at exit.
    static auto* table = new CorrelatedExceptions;
    return *table;
}

std::string pathComponent(const std::string& baseFilename) {
    return ZEDECrashesUtil::wrapperExceptionsDir() + "/" + baseFilename;
}

}  // namespace

void ZEDEWrapperExceptionManager::saveWrapperException(
    const std::shared_ptr<ZEDEWrapperException>& exception) {
    saveWrapperException(exception, kLastSavedBaseFilename);
}

void ZEDEWrapperExceptionManager::saveWrapperException(const std::shared_ptr<ZEDEWrapperException>& exception,
                                                       const std::string& baseFilename) {
    // Registered before archiving, and again before unarchiving in the loader, so the coder knows
    // every class it writes or reads back.
    ZEDERegisterCrashesArchiveClasses();
    // A failed archive (already logged) writes an empty file, which the next
    // load treats as unreadable.
    ZEDEUtility::createFileAtPathComponent(pathComponent(baseFilename),
                                           ZEDEUtility::archiveKeyedData(exception), true, true);
}

std::shared_ptr<ZEDEWrapperException> ZEDEWrapperExceptionManager::loadWrapperExceptionWithBaseFilename(
    const std::string& baseFilename) {
    std::string component = pathComponent(baseFilename);
    if (!ZEDEUtility::fileExistsForPathComponent(component)) {
        return nullptr;
    }
    ZEDERegisterCrashesArchiveClasses();
    auto exception = ZEDEUtility::unarchiveKeyedObject<ZEDEWrapperException>(
        ZEDEUtility::loadDataForPathComponent(component));
    if (!exception) {
        ZEDELogError(kZEDECrashesLogTag, [&baseFilename] {
            return "Could not read exception data stored on disk with file name " + baseFilename;
        });
        // Deleting the unreadable file makes later loads of this name return null without logging
        // again.
        ZEDEUtility::deleteItemForPathComponent(component);
    }
    return exception;
}

std::shared_ptr<ZEDEWrapperException> ZEDEWrapperExceptionManager::loadWrapperExceptionWithUUIDString(
    const std::string& uuid) {
    {
        CorrelatedExceptions& table = correlated();
        std::lock_guard lock(table.mutex);
        auto found = table.byIncident.find(uuid);
        if (found != table.byIncident.end()) {
            // A hit returns the remembered object without touching the disk, even after its file
            // has been deleted.
            return found->second;
        }
    }
    return loadWrapperExceptionWithBaseFilename(uuid);
}

void ZEDEWrapperExceptionManager::deleteWrapperExceptionWithBaseFilename(const std::string& baseFilename) {
    ZEDEUtility::deleteItemForPathComponent(pathComponent(baseFilename));
}

void ZEDEWrapperExceptionManager::deleteWrapperExceptionWithUUIDString(const std::string& uuid) {
    deleteWrapperExceptionWithBaseFilename(uuid);
}

void ZEDEWrapperExceptionManager::deleteAllWrapperExceptions() {
    ZEDEUtility::deleteItemForPathComponent(ZEDECrashesUtil::wrapperExceptionsDir());
}

void ZEDEWrapperExceptionManager::correlateLastSavedWrapperExceptionToReport(
    const std::vector<std::shared_ptr<ZEDEErrorReport>>& reports) {
    std::shared_ptr<ZEDEWrapperException> exception =
        loadWrapperExceptionWithBaseFilename(kLastSavedBaseFilename);
    if (!exception) {
        return;
    }
    // Deleted before any matching, so a saved exception is used at most once; when no report
    // matches, it is lost.
    deleteWrapperExceptionWithBaseFilename(kLastSavedBaseFilename);
    for (const auto& report : reports) {
        // Skips null reports, reports without an incident identifier, and exceptions without a
        // process id; for example, processId 4711 matches only a report whose appProcessIdentifier
        // is 4711.
        if (!report || !report->incidentIdentifier() || !exception->processId ||
            report->appProcessIdentifier() != static_cast<uint64_t>(*exception->processId)) {
            continue;
        }
        {
            CorrelatedExceptions& table = correlated();
            std::lock_guard lock(table.mutex);
            table.byIncident[*report->incidentIdentifier()] = exception;
        }
        // Also written under the incident identifier, so a later launch, whose table starts empty,
        // still finds it on disk by UUID.
        saveWrapperException(exception, *report->incidentIdentifier());
        // Only the first matching report receives the exception; any later ones with the same
        // process id get nothing.
        return;
    }
}

}  // namespace zedezedid
