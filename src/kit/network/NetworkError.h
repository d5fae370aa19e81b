// Transport failures of network requests, described by domain and code so that callers can tell
// "offline" and "timed out" apart from other failures. Plain values; safe to copy across threads.
#pragma once

#include <string>

namespace kit::network {

inline constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";

// Codes of kUrlErrorDomain that callers inspect.
namespace url_error {
inline constexpr int unknown = -1;
inline constexpr int cancelled = -999;
inline constexpr int badUrl = -1000;
inline constexpr int timedOut = -1001;
inline constexpr int unsupportedUrl = -1002;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnectToHost = -1004;
inline constexpr int networkConnectionLost = -1005;
inline constexpr int httpTooManyRedirects = -1007;
inline constexpr int notConnectedToInternet = -1009;
inline constexpr int secureConnectionFailed = -1200;
}  // namespace url_error

struct NetworkError {
    std::string domain = kUrlErrorDomain;
    int code = url_error::unknown;
    std::string localizedDescription;

    bool operator==(const NetworkError&) const = default;
};

// True for the failures a user would call "no internet": not connected, or timed out.
inline bool isOfflineOrTimedOut(const NetworkError& error) {
    return error.domain == kUrlErrorDomain &&
           (error.code == url_error::notConnectedToInternet || error.code == url_error::timedOut);
}

}  // namespace kit::network
