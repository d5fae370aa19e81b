// How place names are folded for matching: case, diacritics and punctuation do not count.
// Shared by the gazetteer compiler and the queries so both sides fold alike. Pure functions;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kit::maps::detail {

// Lower-case letters and digits of `name` with diacritics removed and words kept apart by one
// space: "Saint-Étienne" -> "saint etienne". UTF-8 in and out.
std::string foldedWords(std::string_view name);

// foldedWords() without the spaces: the whole name as one token, "saintetienne".
std::string foldedKey(std::string_view name);

// True when every letter of `name` is from the Latin script.
bool isLatinScript(std::string_view name);

}  // namespace kit::maps::detail
