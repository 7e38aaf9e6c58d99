#pragma once

#include <cstdint>
#include <string>

namespace zedezedid {

// The one error domain of the telemetry client's own failures.
inline constexpr const char kZEDEErrorDomain[] = "org.scrivloom.Scrivloom.ZedEzedid.ErrorDomain";

inline constexpr std::int64_t kZEDELogInvalidContainerErrorCode = 1;
inline constexpr char kZEDELogInvalidContainerErrorDesc[] = "Invalid log container.";
inline constexpr std::int64_t kZEDECanceledErrorCode = 2;
inline constexpr char kZEDECanceledErrorDesc[] = "The operation was canceled.";
inline constexpr std::int64_t kZEDEDisabledErrorCode = 3;
inline constexpr char kZEDEDisabledErrorDesc[] = "The service is disabled.";
inline constexpr std::int64_t kZEDEConnectionPausedErrorCode = 100;
inline constexpr char kZEDEConnectionPausedErrorDesc[] = "Canceled, connection paused with log deletion.";

// A failure handed to a completion: its domain, its code within that domain
// and a text for people. Transport failures keep the HTTP session's domain
// (platform::UrlError::kDomain) and codes.
struct ZEDEError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    // An error of the telemetry domain.
    static ZEDEError telemetry(std::int64_t code, std::string description) {
        return ZEDEError{kZEDEErrorDomain, code, std::move(description)};
    }

    bool operator==(const ZEDEError&) const = default;
};

}  // namespace zedezedid
