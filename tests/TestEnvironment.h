// Points HOME and the XDG folders of a test process at the build tree's private test home, so
// that no test reads or writes the real user's settings, keychain or caches.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline void useTestEnvironment() {
    const std::filesystem::path home = LUMORA_TEST_HOME;
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / "config"},
        {"XDG_DATA_HOME", home / "data"},
        {"XDG_CACHE_HOME", home / "cache"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
    };
    for (const auto& [name, path] : folders) setenv(name, path.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
