/*
 * Holds localized text tables, one per normalized language code, each parsed from a JSON object
 * whose values are either a plain string or an object of plural forms. A lookup tries the current
 * language and then the fallback, returns the key itself when neither table has it, and warns once
 * per missing key through a replaceable handler. Each method that reads or writes the tables, the
 * language, the warned keys or the handler takes the mutex in Impl. The file also turns locale
 * codes and the usual environment variables into normalized language names.
 */
#include "kit/ui/detail/StringCatalog.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>

namespace kit::ui::detail {

namespace {

// A plain text has only the "other" form.
struct Entry {
    // Maps a plural category to its text. parseTable makes sure every entry has "other", and form
    // relies on that.
    std::map<std::string, std::string, std::less<>> forms;
};

using Table = std::map<std::string, Entry, std::less<>>;

constexpr std::string_view kOther = "other";

// The six CLDR plural category names. Any other key inside a plural object is rejected.
bool isPluralCategory(std::string_view name) {
    return name == "zero" || name == "one" || name == "two" || name == "few" || name == "many" ||
           name == kOther;
}

Table parseTable(std::string_view json) {
    // Parsing without exceptions yields a discarded value for malformed text, and that is not an
    // object. Bad JSON and a non-object top level therefore both raise invalid_argument.
    const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) {
        throw std::invalid_argument("a string table must be a JSON object");
    }
    Table table;
    for (const auto& [key, value] : document.items()) {
        Entry entry;
        if (value.is_string()) {
            // A plain string becomes the "other" form, so it reads the same for any count.
            entry.forms.emplace(kOther, value.get<std::string>());
        } else if (value.is_object()) {
            for (const auto& [category, form] : value.items()) {
                if (!isPluralCategory(category) || !form.is_string()) {
                    throw std::invalid_argument("bad plural form \"" + category + "\" of " + key);
                }
                entry.forms.emplace(category, form.get<std::string>());
            }
            // For example, {"one": "%1 file"} alone throws here.
            if (!entry.forms.contains(kOther)) {
                throw std::invalid_argument("plural forms of " + key + " lack \"other\"");
            }
        } else {
            throw std::invalid_argument("the value of " + key +
                                        " is neither text nor plural forms");
        }
        table.emplace(key, std::move(entry));
    }
    return table;
}

// English and German share the rule; a language with other rules brings its own here.
std::string_view pluralCategory(std::string_view /*language*/, std::int64_t count) {
    // A count of 1 gives "one"; everything else gives "other", including 0 and negative counts.
    return count == 1 ? std::string_view("one") : kOther;
}

const std::string& form(const Entry& entry, std::string_view category) {
    const auto found = entry.forms.find(category);
    // A category the entry lacks falls back to "other", as when a plain text is asked for "one".
    // The lookup of "other" always succeeds because parseTable requires that form.
    return found != entry.forms.end() ? found->second : entry.forms.find(kOther)->second;
}

// Replaces every "%1"; the argument itself is never scanned again.
std::string substitute(std::string_view format, std::string_view argument) {
    std::string result;
    result.reserve(format.size() + argument.size());
    std::size_t position = 0;
    // Scanning resumes in format after each placeholder. "%1 of %1" with "3" gives "3 of 3", and
    // "%10" becomes the argument followed by "0".
    for (auto next = format.find("%1"); next != std::string_view::npos;
         next = format.find("%1", position)) {
        result.append(format.substr(position, next - position));
        result.append(argument);
        position = next + 2;
    }
    result.append(format.substr(position));
    return result;
}

void writeToStderr(const std::string& message) {
    std::cerr << "warning: " << message << '\n';
}

}  // namespace

struct StringCatalog::Impl {
    std::string fallbackLanguage;
    mutable std::mutex mutex;
    std::map<std::string, Table, std::less<>> tables;
    std::string language;
    mutable std::set<std::string, std::less<>> warnedKeys;
    std::function<void(const std::string&)> warningHandler = writeToStderr;

    // Returns the entry and the language it came from; nullptr when no table has the key.
    std::pair<const Entry*, std::string> find(std::string_view key) const {
        std::function<void(const std::string&)> handler;
        std::string message;
        {
            std::lock_guard lock(mutex);
            // The current language is tried first, then the fallback. When the two are equal, the
            // same table is searched twice.
            for (const auto& candidate : {language, fallbackLanguage}) {
                const auto table = tables.find(candidate);
                if (table == tables.end()) continue;
                const auto entry = table->second.find(key);
                if (entry != table->second.end()) return {&entry->second, candidate};
            }
            // Only the first miss of a key warns; later misses return silently. emplace reports
            // false when the key was already in the set.
            if (!warnedKeys.emplace(key).second) return {nullptr, {}};
            // The handler is copied under the lock, so a concurrent setWarningHandler cannot
            // change it during the call.
            handler = warningHandler;
            message =
                "missing localization key \"" + std::string(key) + "\" (language " + language + ")";
        }
        // Outside the lock: the handler may well log through code that looks up texts.
        handler(message);
        return {nullptr, {}};
    }
};

StringCatalog::StringCatalog(std::string fallbackLanguage) : impl_(std::make_unique<Impl>()) {
    // The fallback language also starts out as the current language.
    impl_->fallbackLanguage = fallbackLanguage;
    impl_->language = std::move(fallbackLanguage);
}

StringCatalog::~StringCatalog() = default;

void StringCatalog::addTable(std::string_view language, std::string_view json) {
    // Parsing happens before the lock is taken, so a bad table throws without touching the
    // catalog. A second table for the same normalized language replaces the first.
    auto table = parseTable(json);
    std::lock_guard lock(impl_->mutex);
    impl_->tables.insert_or_assign(normalizeLanguage(language), std::move(table));
}

bool StringCatalog::hasLanguage(std::string_view language) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->tables.contains(normalizeLanguage(language));
}

std::vector<std::string> StringCatalog::keys(std::string_view language) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> result;
    const auto table = impl_->tables.find(normalizeLanguage(language));
    if (table != impl_->tables.end()) {
        for (const auto& [key, entry] : table->second) result.push_back(key);
    }
    return result;
}

std::string StringCatalog::localized(std::string_view key) const {
    const auto [entry, language] = impl_->find(key);
    // A missing key comes back as the key text itself.
    return entry ? form(*entry, kOther) : std::string(key);
}

std::string StringCatalog::localizedFormat(std::string_view key, std::int64_t count) const {
    const auto [entry, language] = impl_->find(key);
    if (!entry) return std::string(key);
    // count both picks the plural form and fills %1, so 3 selects "other" and inserts "3".
    return substitute(form(*entry, pluralCategory(language, count)), std::to_string(count));
}

std::string StringCatalog::localizedFormat(std::string_view key, std::string_view text) const {
    const auto [entry, language] = impl_->find(key);
    return entry ? substitute(form(*entry, kOther), text) : std::string(key);
}

void StringCatalog::setLanguage(std::string_view languageCode) {
    auto language = normalizeLanguage(languageCode);
    std::lock_guard lock(impl_->mutex);
    // An unknown language switches to the fallback rather than keeping the previous language.
    impl_->language =
        impl_->tables.contains(language) ? std::move(language) : impl_->fallbackLanguage;
}

std::string StringCatalog::currentLanguage() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->language;
}

void StringCatalog::setWarningHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(impl_->mutex);
    // A null handler restores the default that writes to stderr.
    impl_->warningHandler = handler ? std::move(handler) : writeToStderr;
}

std::string normalizeLanguage(std::string_view code) {
    // Cuts the code at the first '_', '-', '.' or '@' and lowercases the rest, so "de_DE.UTF-8"
    // gives "de" and "pt-BR" gives "pt".
    const auto end = code.find_first_of("_-.@");
    std::string result(code.substr(0, end));
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::vector<std::string> languagesFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
    std::vector<std::string> result;
    const auto value = [&](const char* name) {
        const char* text = getenv(name);
        return std::string_view(text ? text : "");
    };
    // LANGUAGE is a colon-separated list in priority order, and empty parts are skipped, so
    // "de::en" gives de then en.
    std::string_view list = value("LANGUAGE");
    while (!list.empty()) {
        // When there is no colon, find returns npos and the whole remainder is taken.
        const auto colon = std::min(list.find(':'), list.size());
        if (colon > 0) result.push_back(normalizeLanguage(list.substr(0, colon)));
        list.remove_prefix(std::min(colon + 1, list.size()));
    }
    // After the LANGUAGE entries, only the first non-empty value among LC_ALL, LC_MESSAGES and
    // LANG is added. Duplicates are kept.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!value(name).empty()) {
            result.push_back(normalizeLanguage(value(name)));
            break;
        }
    }
    return result;
}

}  // namespace kit::ui::detail
