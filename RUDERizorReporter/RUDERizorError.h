#pragma once

#include <optional>
#include <string>

namespace ruderizor {

// Results of the crash-time routines. Every routine that can fail answers one
// of these; none of them logs or allocates to say why.
enum ruderizor_error_t {
    RUDERIZOR_ESUCCESS = 0,
    RUDERIZOR_EUNKNOWN = 1,
    RUDERIZOR_OUTPUT_ERR = 2,
    RUDERIZOR_ENOMEM = 3,
    RUDERIZOR_ENOTSUP = 4,
    RUDERIZOR_EINVAL = 5,
    RUDERIZOR_EINTERNAL = 6,
    RUDERIZOR_EACCESS = 7,
    RUDERIZOR_ENOTFOUND = 8,
    RUDERIZOR_EINVALID_DATA = 9,
};

// The English text of a code; "Unhandled error code" for a value outside the
// list. Async-signal-safe: the texts are constants.
const char* ruderizor_strerror(int error);

// "RUDERizorReporterErrorDomain": the domain of every ReporterError.
inline constexpr const char* kReporterErrorDomain = "RUDERizorReporterErrorDomain";

// Why an operation of the reporter's objects failed.
enum class ReporterErrorCode {
    Unknown = 0,
    // A system call failed; `posixError` holds its errno value.
    OperatingSystem = 1,
    // The data is not a report this reader understands.
    InvalidReport = 2,
    AlreadyEnabled = 3,
    // What stands at a report's path cannot be a report: it is not a regular
    // file (a pipe, a device, a folder), or it is larger than any report the
    // writer makes (kReportSizeLimit). It was left unread.
    UnacceptableFile = 4,
};

struct ReporterError {
    ReporterErrorCode code = ReporterErrorCode::Unknown;
    std::string localizedDescription;
    // The errno value behind an OperatingSystem error.
    std::optional<int> posixError;
};

// Fills `*error` when `error` is not null; a null pointer only drops the
// details, callers still see the failure through their own result.
void setReporterError(ReporterError* error, ReporterErrorCode code, std::string description);

// An OperatingSystem error carrying the errno value `posixError`.
void setPosixError(ReporterError* error, int posixError, std::string description);

}  // namespace ruderizor
