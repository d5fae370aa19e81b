// The lookup rules behind kit/ui/Strings.h over an explicit set of tables, so that the rules can
// be exercised with tables of our choosing. All members are safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit::ui::detail {

class StringCatalog {
public:
    explicit StringCatalog(std::string fallbackLanguage = "en");
    ~StringCatalog();
    StringCatalog(const StringCatalog&) = delete;
    StringCatalog& operator=(const StringCatalog&) = delete;

    // Adds (or replaces) the table of a language from the text of a flat JSON object. Throws
    // std::invalid_argument when the text is not such a table; the catalog is then unchanged.
    void addTable(std::string_view language, std::string_view json);
    bool hasLanguage(std::string_view language) const;
    std::vector<std::string> keys(std::string_view language) const;  // sorted

    std::string localized(std::string_view key) const;
    std::string localizedFormat(std::string_view key, std::int64_t count) const;
    std::string localizedFormat(std::string_view key, std::string_view text) const;

    // Normalizes the code; a language without a table selects the fallback language.
    void setLanguage(std::string_view languageCode);
    std::string currentLanguage() const;
    void setWarningHandler(std::function<void(const std::string&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide catalog behind kit/ui/Strings.h, loaded on first use from the bundled tables.
StringCatalog& bundledCatalog();

// "de_DE.UTF-8" → "de", "en-GB" → "en", "C" → "c".
std::string normalizeLanguage(std::string_view code);

// The user's preferred languages, most wanted first, normalized: the entries of LANGUAGE, then
// the first set one of LC_ALL, LC_MESSAGES and LANG. `getenv` stands in for std::getenv.
std::vector<std::string> languagesFromEnvironment(
    const std::function<const char*(const char*)>& getenv);

}  // namespace kit::ui::detail
