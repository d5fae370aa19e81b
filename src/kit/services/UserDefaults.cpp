/*
 * Keeps every setting in one nlohmann::json object in memory, guarded by the mutex in Impl. Each
 * setter replaces one key's value and rewrites the whole file through writeFileAtomically while
 * still holding the lock; getters read only the in-memory object. The file is read once, at
 * construction. A missing file gives an empty store, and a file that cannot be read or is not a
 * JSON object is moved aside. Bytes are stored as base64 inside a one-key tagged object, so a
 * plain string never reads back as data.
 */
#include "kit/services/UserDefaults.h"

#include <QByteArray>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/services/XdgDirs.h"
#include "kit/services/detail/Files.h"

namespace kit::services {

namespace {

// Bytes are kept as {"$data": "<base64>"} so that they never read back as a string.
constexpr const char* kDataTag = "$data";

// Only an object with exactly this one key holding a string counts as data; {"$data": 5} or the
// tag plus a second key reads as absent.
bool isData(const nlohmann::json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDataTag) &&
           value[kDataTag].is_string();
}

}  // namespace

struct UserDefaults::Impl {
    std::filesystem::path file;
    mutable std::mutex mutex;
    nlohmann::json values = nlohmann::json::object();

    // Callers must hold mutex, and the returned pointer is used only while that lock is held.
    const nlohmann::json* find(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }

    // The lock is held across persist so that files are written in the order the changes were
    // made, and an older state never overwrites a newer one.
    void store(const std::string& key, nlohmann::json value) {
        std::lock_guard lock(mutex);
        values[key] = std::move(value);
        persist();
    }

    // Called with mutex held. replace turns invalid UTF-8 into U+FFFD instead of letting dump
    // throw. A failed save is only logged, and getters keep returning the new value.
    void persist() const {
        detail::ensureDirectory(file.parent_path(), 0700);
        std::string error;
        if (!detail::writeFileAtomically(
                file, values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), 0600,
                &error))
            std::cerr << "Settings could not be saved: " << error << '\n';
    }

    // Runs only from the constructor, before the object can be shared, so it takes no lock. A
    // failed read and a failed parse both end in the move-aside path, leaving values as the empty
    // object.
    void load() {
        const auto read = detail::readFile(file);
        if (read.status == detail::ReadStatus::missing) return;
        if (read.status == detail::ReadStatus::ok) {
            // With allow_exceptions false, bad input yields a discarded value instead of an
            // exception.
            auto parsed = nlohmann::json::parse(read.bytes, nullptr, false);
            // Valid JSON that is not an object, such as an array, is treated like a corrupt file.
            if (!parsed.is_discarded() && parsed.is_object()) {
                values = std::move(parsed);
                return;
            }
        }
        const auto aside = detail::moveAside(file);
        std::cerr << "Settings file " << file.string() << " is unreadable; "
                  << (aside.empty() ? std::string("it could not be moved aside")
                                    : "kept as " + aside.string())
                  << ", starting with empty settings\n";
    }
};

UserDefaults::UserDefaults(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->load();
}

UserDefaults::~UserDefaults() = default;

std::filesystem::path UserDefaults::defaultPath() {
    return appConfigDir() / "defaults.json";
}

const std::filesystem::path& UserDefaults::file() const {
    return impl_->file;
}

// Decoding is strict: any base64 error gives nullopt rather than partial bytes.
std::optional<std::vector<std::uint8_t>> UserDefaults::data(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto* value = impl_->find(key);
    if (!value || !isData(*value)) return std::nullopt;
    const auto& text = (*value)[kDataTag].get_ref<const std::string&>();
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

// The encoding runs before store takes the lock, which keeps the locked section short.
void UserDefaults::setData(const std::string& key, std::vector<std::uint8_t> value) {
    const QByteArray encoded = QByteArray(reinterpret_cast<const char*>(value.data()),
                                          static_cast<qsizetype>(value.size()))
                                   .toBase64();
    impl_->store(key, nlohmann::json{{kDataTag, encoded.toStdString()}});
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto* value = impl_->find(key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    // nlohmann stores integers parsed without a sign as unsigned. Any value above INT64_MAX reads
    // as absent rather than wrapping, so 2^63 gives nullopt.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    impl_->store(key, value);
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto* value = impl_->find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

void UserDefaults::setBool(const std::string& key, bool value) {
    impl_->store(key, value);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto* value = impl_->find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

void UserDefaults::setString(const std::string& key, std::string value) {
    impl_->store(key, std::move(value));
}

// One non-string item makes the whole list absent; ["a", 1] gives nullopt, not ["a"].
std::optional<std::vector<std::string>> UserDefaults::stringList(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto* value = impl_->find(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& item : *value) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

void UserDefaults::setStringList(const std::string& key, std::vector<std::string> value) {
    impl_->store(key, nlohmann::json(std::move(value)));
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    // Erasing a key that is not there changes nothing, so the file is not rewritten.
    if (impl_->values.erase(key) > 0) impl_->persist();
}

bool UserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->find(key) != nullptr;
}

}  // namespace kit::services
