// The words a place search can be narrowed with: "Paris, Texas", "Cambridge UK", "Berlin
// Deutschland". Built once by the gazetteer compiler from the ISO 3166 lists, the region table
// beside this file and the native country names of the Unicode locale data.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kit::maps::data {

// The fields of `line` between `separator`s; "a,,b" has three.
std::vector<std::string> split(const std::string& line, char separator);

// A country code and one of the data's first-level region codes (GeoNames admin1).
using RegionCode = std::pair<std::string, std::string>;

// The ISO 3166-2 region of each GeoNames admin1 code the region table ties to one, and the
// English names that table adds, by ISO code.
struct RegionTable {
    std::map<RegionCode, std::string> isoCode;
    std::map<std::string, std::vector<std::string>> englishNames;
};

// Reads the region table (see regions.tsv); throws std::runtime_error naming the line of a
// malformed entry or an ISO code `iso2` does not list.
RegionTable readRegionTable(const std::filesystem::path& file, const nlohmann::json& iso2);

struct Qualifier {
    std::string key;      // folded as NameKey folds a whole name
    std::string country;  // ISO 3166-1 alpha-2
    std::string admin1;   // the region's GeoNames code; empty for the whole country
    friend auto operator<=>(const Qualifier&, const Qualifier&) = default;
};

// Every qualifier of the countries in `iso1` and of the regions in `regions` (those the places
// use): names, codes, common English forms and the names a country has in its own languages.
std::set<Qualifier> qualifiers(const nlohmann::json& iso1, const nlohmann::json& iso2,
                               const RegionTable& table, const std::set<RegionCode>& regions);

// The ISO 3166-2 code of a place's region, or empty: GeoNames uses ISO codes for some
// countries (US states, Swiss cantons, ...), the region table covers others, and elsewhere its
// codes are numbers of another scheme that would name the wrong region.
std::string isoRegionCode(const RegionCode& region, const RegionTable& table,
                          const std::map<std::string, std::string>& isoRegionNames);

}  // namespace kit::maps::data
