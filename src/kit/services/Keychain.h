// A small store for secrets such as the installation's identifier: a JSON file readable only by
// the user (0600, in a 0700 folder). Thread-safe; reads see what other instances have written.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kit::services {

class Keychain {
public:
    explicit Keychain(std::filesystem::path file);

    // appDataDir()/"keychain"
    static std::filesystem::path defaultPath();

    std::optional<std::string> get(const std::string& key) const;
    // False when the value could not be stored on disk.
    bool set(const std::string& key, const std::string& value);
    // True when the key was present and its removal is on disk.
    bool remove(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

}  // namespace kit::services
