// How place names are folded for matching: case, punctuation and the diacritics of alphabetic
// scripts do not count. Shared by the gazetteer compiler and the queries so both sides fold
// alike. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kit::maps::detail {

// Case-folded letters and digits of `name`, words kept apart by one space, in NFC. Accents
// are dropped from Latin, Greek and Cyrillic letters ("Saint-Étienne" -> "saint etienne",
// "Αθήνα" -> "αθηνα"); the signs other scripts write words with stay ("दिल्ली", "東京").
// UTF-8 in and out.
std::string foldedWords(std::string_view name);

// foldedWords() without the spaces: the whole name as one token, "saintetienne".
std::string foldedKey(std::string_view name);

// The code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string codePoints(std::string_view text);

// True when `a` becomes `b` by at most one edit: a letter inserted, removed or replaced, or two
// neighbours swapped ("Amsterdm", "Barcleona").
bool withinOneEdit(std::u32string_view a, std::u32string_view b);

}  // namespace kit::maps::detail
