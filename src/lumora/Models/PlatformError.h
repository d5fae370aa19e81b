// An error reported by the platform layer (photo library, maps, network, coding), passed on
// unchanged and shown by its localized description. Plain value; safe to share between threads.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

struct PlatformError : std::exception {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    PlatformError() = default;
    PlatformError(std::string domain, std::int64_t code, std::string localizedDescription)
        : domain(std::move(domain)),
          code(code),
          localizedDescription(std::move(localizedDescription)) {}

    const char* what() const noexcept override { return localizedDescription.c_str(); }

    friend bool operator==(const PlatformError& a, const PlatformError& b) {
        return a.domain == b.domain && a.code == b.code &&
               a.localizedDescription == b.localizedDescription;
    }
};
