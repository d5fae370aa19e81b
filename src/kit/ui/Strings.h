// Localized user-visible texts, looked up by upper-snake-case key in the bundled string tables
// (resources/strings/<language>.json). Every function here is safe to call from any thread.
//
// A table maps a key to a text, or to plural forms {"one": ..., "other": ...} chosen by the
// count given to localizedFormat. In a format, every "%1" is replaced by the argument; there is
// no other placeholder and no escape.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kit::ui {

// The text of the key in the current language, else in English. A key found in no table is
// returned unchanged and reported once to the warning handler.
std::string localized(std::string_view key);

// The key's text with "%1" replaced by the count; the plural form is picked by the count.
std::string localizedFormat(std::string_view key, std::int64_t count);

// As above, and every "%2" replaced by `second` ("%2 of %1 photos changed").
std::string localizedFormat(std::string_view key, std::int64_t count, std::int64_t second);

// The key's text with "%1" replaced by the text.
std::string localizedFormat(std::string_view key, std::string_view text);

// Switches the language for all later lookups. Accepts codes like "de" or "de_DE.UTF-8";
// a language without a table selects English. The start-up language comes from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG.
void setLanguage(std::string languageCode);

// The code of the table now in use ("en", "de").
std::string currentLanguage();

// Where "missing key" warnings go; stderr by default, and again after an empty function.
void setWarningHandler(std::function<void(const std::string&)> handler);

}  // namespace kit::ui
