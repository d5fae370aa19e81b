// Points the XDG folders at a fresh temporary directory for one test, so that user defaults,
// keychain and the analytics outbox start empty and stay private to that test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

class TemporaryHome {
public:
    TemporaryHome() {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("lumora-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(root_);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};
