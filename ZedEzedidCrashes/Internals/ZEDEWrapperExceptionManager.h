#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEWrapperException.h"

namespace zedezedid {

// Keeps wrapper exceptions as files in "crasheswrapperexceptions" across a
// crash, and ties the one saved at crash time to its crash report at the next
// launch. Files hold the exception's archive; a file that does not read back
// is logged and deleted. Class operations; any thread.
class ZEDEWrapperExceptionManager {
public:
    // The base file name of the exception a wrapper layer saves while crashing.
    static constexpr const char kLastSavedBaseFilename[] = "last_saved_wrapper_exception";

    // Saves under kLastSavedBaseFilename, replacing an earlier save.
    static void saveWrapperException(const std::shared_ptr<ZEDEWrapperException>& exception);
    // Archives and writes atomically, replacing any file of that name.
    static void saveWrapperException(const std::shared_ptr<ZEDEWrapperException>& exception,
                                     const std::string& baseFilename);
    // Null when there is no such file, or when it does not read back (it is
    // then deleted, with one Error line naming it).
    static std::shared_ptr<ZEDEWrapperException> loadWrapperExceptionWithBaseFilename(
        const std::string& baseFilename);
    // The exception correlation tied to this incident in this run, else the
    // file of that name (which is not remembered).
    static std::shared_ptr<ZEDEWrapperException> loadWrapperExceptionWithUUIDString(const std::string& uuid);
    static void deleteWrapperExceptionWithBaseFilename(const std::string& baseFilename);
    // Deletes the file; what correlation remembered stays for the run.
    static void deleteWrapperExceptionWithUUIDString(const std::string& uuid);
    // Deletes the whole folder; what correlation remembered stays.
    static void deleteAllWrapperExceptions();
    // Takes the exception saved at crash time (its file is deleted) and
    // gives it to the first report of the same process id: remembered for
    // the run and saved again under the report's incident identifier. With no
    // such report it is dropped.
    static void correlateLastSavedWrapperExceptionToReport(
        const std::vector<std::shared_ptr<ZEDEErrorReport>>& reports);
};

}  // namespace zedezedid
