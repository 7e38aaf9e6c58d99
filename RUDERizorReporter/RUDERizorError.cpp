/*
 * Turns the crash-time error codes into fixed English text and fills the reporter's richer
 * ReporterError records. ruderizor_strerror returns only string literals, so it needs no
 * allocation; the two setters replace the whole record, so no field from an earlier failure
 * survives into a later one.
 */
#include "RUDERizorReporter/RUDERizorError.h"

#include <utility>

namespace ruderizor {

const char* ruderizor_strerror(int error) {
    switch (error) {
        case RUDERIZOR_ESUCCESS:
            return "No error";
        case RUDERIZOR_EUNKNOWN:
            return "Unknown error";
        case RUDERIZOR_OUTPUT_ERR:
            return "Output file can not be opened (or written to)";
        case RUDERIZOR_ENOMEM:
            return "No memory available";
        case RUDERIZOR_ENOTSUP:
            return "Operation not supported";
        case RUDERIZOR_EINVAL:
            return "Invalid argument";
        case RUDERIZOR_EINTERNAL:
            return "Internal error";
        case RUDERIZOR_EACCESS:
            return "Access denied";
        case RUDERIZOR_ENOTFOUND:
            return "Not found";
        case RUDERIZOR_EINVALID_DATA:
            return "The input data is in an unknown or invalid format.";
        // Any int outside 0 to 9, such as -1 or 10, lands here instead of indexing anything.
        default:
            return "Unhandled error code";
    }
}

void setReporterError(ReporterError* error, ReporterErrorCode code, std::string description) {
    if (error == nullptr) {
        return;
    }
    *error = ReporterError{code, std::move(description), std::nullopt};
}

void setPosixError(ReporterError* error, int posixError, std::string description) {
    if (error == nullptr) {
        return;
    }
    *error = ReporterError{ReporterErrorCode::OperatingSystem, std::move(description), posixError};
}

}  // namespace ruderizor
