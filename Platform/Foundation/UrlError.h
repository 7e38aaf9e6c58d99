#pragma once

namespace platform::UrlError {

// The domain of transport failures of the asynchronous HTTP session. Codes are
// the URL-loading codes callers across the system already test for, so a
// failure means the same whichever layer reports it.
inline constexpr const char kDomain[] = "org.scrivloom.URLError";

inline constexpr long kUnknown = -1;
inline constexpr long kCancelled = -999;
inline constexpr long kBadUrl = -1000;
inline constexpr long kTimedOut = -1001;
inline constexpr long kUnsupportedUrl = -1002;
inline constexpr long kCannotFindHost = -1003;
inline constexpr long kCannotConnectToHost = -1004;
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kHttpTooManyRedirects = -1007;
inline constexpr long kNotConnectedToInternet = -1009;
inline constexpr long kBadServerResponse = -1011;
inline constexpr long kDataLengthExceedsMaximum = -1103;
inline constexpr long kSecureConnectionFailed = -1200;
inline constexpr long kServerCertificateUntrusted = -1202;

}  // namespace platform::UrlError
