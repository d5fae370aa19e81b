// The error value the photo library reports (domain, code, description). Plain value; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kit::photos {

inline constexpr const char* kLibraryErrorDomain = "LumoraPhotoLibraryErrorDomain";

enum class LibraryErrorCode : std::int64_t {
    accessDenied = 3311,
    assetNotFound = 3201,
    fileMissing = 3202,
    invalidRequest = 3300,
    writeFailed = 3301,
    ioFailure = 3302,
};

struct LibraryError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    static LibraryError make(LibraryErrorCode code, std::string description) {
        return {kLibraryErrorDomain, static_cast<std::int64_t>(code), std::move(description)};
    }

    friend bool operator==(const LibraryError&, const LibraryError&) = default;
};

}  // namespace kit::photos
