// A small persistent settings store: typed values under string keys in one JSON file.
// Thread-safe; every change is on disk (atomically replaced) before the setter returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit::services {

class UserDefaults {
public:
    // Reads `file` once. A file that cannot be read or parsed is renamed to "<file>.corrupt"
    // (kept for the user) and the store starts empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // appConfigDir()/"defaults.json"
    static std::filesystem::path defaultPath();

    // Each getter answers only for a value of its own type; another type reads as absent.
    std::optional<std::vector<std::uint8_t>> data(const std::string& key) const;
    void setData(const std::string& key, std::vector<std::uint8_t> value);
    std::optional<std::int64_t> integer(const std::string& key) const;
    void setInteger(const std::string& key, std::int64_t value);
    std::optional<bool> boolean(const std::string& key) const;
    void setBool(const std::string& key, bool value);
    std::optional<std::string> string(const std::string& key) const;
    void setString(const std::string& key, std::string value);
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    void setStringList(const std::string& key, std::vector<std::string> value);

    void remove(const std::string& key);
    bool contains(const std::string& key) const;

    const std::filesystem::path& file() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::services
