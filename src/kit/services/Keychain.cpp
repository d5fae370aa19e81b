/*
 * Keeps secrets as one JSON object in a file, reading the whole file afresh under the mutex on
 * every call and replacing it atomically on each change. load sorts the file into missing, a
 * readable object, or corrupt. save moves a corrupt file aside before writing, so set starts a
 * fresh store beside the kept copy, while remove leaves a corrupt file alone.
 */
#include "kit/services/Keychain.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "kit/services/XdgDirs.h"
#include "kit/services/detail/Files.h"

namespace kit::services {

namespace {

// corrupt means a file was there but was not read as a JSON object; items is then empty.
struct Loaded {
    nlohmann::json items = nlohmann::json::object();
    bool corrupt = false;
};

Loaded load(const std::filesystem::path& file) {
    Loaded loaded;
    const auto read = detail::readFile(file);
    // A missing file is an empty store, not damage, so the first set creates it without moving
    // anything aside.
    if (read.status == detail::ReadStatus::missing) return loaded;
    if (read.status == detail::ReadStatus::ok) {
        auto parsed = nlohmann::json::parse(read.bytes, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            loaded.items = std::move(parsed);
            return loaded;
        }
    }
    // Reached for any read status other than ok or missing, for bytes that do not parse, and for
    // JSON that is not an object, such as an array.
    loaded.corrupt = true;
    return loaded;
}

bool save(const std::filesystem::path& file, const Loaded& loaded) {
    if (!detail::ensureDirectory(file.parent_path(), 0700)) return false;
    if (loaded.corrupt) {
        // Never write over secrets we could not read; keep them for the user.
        const auto aside = detail::moveAside(file);
        // An empty path means the move failed, so nothing is written and the unreadable file stays
        // where it was.
        if (aside.empty()) return false;
        std::cerr << "Secret store " << file.string() << " was unreadable; kept as "
                  << aside.string() << '\n';
    }
    std::string error;
    if (!detail::writeFileAtomically(
            file, loaded.items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600,
            &error)) {
        std::cerr << "Secret store could not be saved: " << error << '\n';
        return false;
    }
    return true;
}

}  // namespace

Keychain::Keychain(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Keychain::defaultPath() {
    return appDataDir() / "keychain";
}

std::optional<std::string> Keychain::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // Reading the file on every call is what lets this instance see another's writes; a corrupt
    // file reads as empty, and a non-string value yields nullopt.
    const auto loaded = load(file_);
    const auto it = loaded.items.find(key);
    if (it == loaded.items.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool Keychain::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    auto loaded = load(file_);
    // The unreadable contents are dropped only in memory; save moves the file aside first, so the
    // new store holds just this key.
    if (loaded.corrupt) loaded.items = nlohmann::json::object();
    loaded.items[key] = value;
    return save(file_, loaded);
}

bool Keychain::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto loaded = load(file_);
    // A corrupt store and an absent key both return false without writing anything.
    if (loaded.corrupt || loaded.items.erase(key) == 0) return false;
    return save(file_, loaded);
}

}  // namespace kit::services
