/*
 * Turns the ISO 3166 lists, the region table and Qt's locale data into the folded keys that narrow
 * a place search to a country or to one of its regions. readRegionTable checks and loads the table
 * that ties GeoNames admin1 codes to ISO 3166-2 codes and adds English names. qualifiers then
 * feeds each country's codes, ISO name spellings, native names and aliases, and each resolvable
 * region's code suffix and names, through foldedKey into one set. Because the result is a set, a
 * key that several sources produce for the same country and region is stored once. split is also
 * used by the gazetteer compiler to read its inputs.
 */
#include "kit/maps/data/Qualifiers.h"

#include <QLocale>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kit/maps/detail/NameKey.h"

namespace kit::maps::data {

// Each separator closes a field: an empty line gives one empty field, and a trailing separator
// gives a trailing empty field.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = line.find(separator, start);
        // When no separator is left, end is npos, so end - start wraps to a huge count and substr
        // takes the rest of the line.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

namespace {

bool hasLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
}

// The names ISO writes for one entry, as people type them: "Madrid, Comunidad de" also as
// "Comunidad de Madrid" and "Madrid"; "Catalunya [Cataluña]" as both.
std::vector<std::string> spellings(const std::string& isoName) {
    // Traced: "Madrid, Comunidad de" gives ["Madrid, Comunidad de", "Madrid", "Comunidad de
    // Madrid"], and "Catalunya [Cataluña]" gives ["Cataluña", "Catalunya"]. Repeats are possible;
    // the caller's set collapses them.
    std::vector<std::string> out;
    std::string name = isoName;
    if (const auto bracket = name.find(" ["); bracket != std::string::npos) {
        const auto close = name.find(']', bracket);
        // With no closing bracket, close is npos and substr takes everything after " [".
        const std::string inside = name.substr(bracket + 2, close - bracket - 2);
        // "Wales [Cymru GB-CYM]" carries a code; those brackets are left out.
        if (inside.find('-') == std::string::npos) out.push_back(inside);
        name.resize(bracket);
    }
    while (!name.empty() && name.back() == '*') name.pop_back();
    out.push_back(name);
    if (const auto comma = name.find(", "); comma != std::string::npos) {
        out.push_back(name.substr(0, comma));
        out.push_back(name.substr(comma + 2) + " " + name.substr(0, comma));
    }
    return out;
}

// What people call some countries besides their ISO names and codes.
const std::multimap<std::string, std::string>& countryAliases() {
    // A multimap, because one code can carry several aliases (GB has three). Each alias becomes a
    // country-wide qualifier with empty admin1.
    static const std::multimap<std::string, std::string> aliases = {
        {"GB", "UK"},
        {"GB", "Britain"},
        {"GB", "Great Britain"},
        {"US", "America"},
        {"US", "United States of America"},
        {"NL", "Holland"},
        {"AE", "UAE"},
        {"CZ", "Czech Republic"},
        {"KR", "Korea"},
        {"RU", "Russia"},
        {"CD", "DR Congo"},
        {"VA", "Vatican City"},
        {"TR", "Turkey"},
        {"CI", "Ivory Coast"},
        {"MK", "Macedonia"},
        {"SZ", "Swaziland"},
        {"CV", "Cape Verde"},
    };
    return aliases;
}

}  // namespace

RegionTable readRegionTable(const std::filesystem::path& file, const nlohmann::json& iso2) {
    std::set<std::string> known;
    for (const auto& entry : iso2.at("3166-2")) known.insert(entry.at("code").get<std::string>());
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    RegionTable table;
    std::string line;
    int number = 0;
    // Blank and '#' lines are skipped but still counted, so error messages name the real line of
    // the file.
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const auto fields = split(line, '\t');
        const std::string where = file.string() + ":" + std::to_string(number);
        if (fields.size() < 3 || fields.size() > 4)
            throw std::runtime_error(where + ": expected 3 or 4 tab-separated fields");
        const std::string& iso = fields[2];
        // rfind with position 0 is a prefix test: country "ES" with "ES-MD" passes, while "FR-MD"
        // on an ES row throws even though iso2 lists it.
        if (!known.count(iso) || iso.rfind(fields[0] + "-", 0) != 0)
            throw std::runtime_error(where + ": " + iso + " is no ISO 3166-2 region of " +
                                     fields[0]);
        // A repeated (country, admin1) row replaces the earlier ISO code, while its English names
        // are appended to those already gathered.
        table.isoCode[{fields[0], fields[1]}] = iso;
        if (fields.size() == 4)
            for (const auto& name : split(fields[3], '|'))
                if (!name.empty()) table.englishNames[iso].push_back(name);
    }
    return table;
}

// The table is consulted first, so it overrides GeoNames' own code. Otherwise ("US", "TX") becomes
// "US-TX" if iso2 lists it, and a numeric admin1 such as ("AT", "09") gives empty.
std::string isoRegionCode(const RegionCode& region, const RegionTable& table,
                          const std::map<std::string, std::string>& isoRegionNames) {
    if (const auto mapped = table.isoCode.find(region); mapped != table.isoCode.end())
        return mapped->second;
    const auto& [country, admin1] = region;
    const bool alphabetic =
        !admin1.empty() &&
        std::all_of(admin1.begin(), admin1.end(), [](unsigned char c) { return std::isalpha(c); });
    if (alphabetic && isoRegionNames.count(country + "-" + admin1)) return country + "-" + admin1;
    return {};
}

std::set<Qualifier> qualifiers(const nlohmann::json& iso1, const nlohmann::json& iso2,
                               const RegionTable& table, const std::set<RegionCode>& regions) {
    std::set<Qualifier> out;
    // Names that fold to nothing, such as pure punctuation, are dropped; identical (key, country,
    // admin1) triples collapse in the set.
    const auto add = [&](const std::string& name, const std::string& country,
                         const std::string& admin1) {
        const std::string key = detail::foldedKey(name);
        if (!key.empty()) out.insert({key, country, admin1});
    };

    for (const auto& entry : iso1.at("3166-1")) {
        const std::string code = entry.at("alpha_2");
        // The codes are folded like names, so "DE" is stored as "de".
        add(code, code, {});
        add(entry.at("alpha_3"), code, {});
        for (const char* field : {"name", "common_name", "official_name"})
            if (entry.contains(field))
                for (const auto& name : spellings(entry.at(field))) add(name, code, {});
        // The country's name in each of its languages: "Deutschland", "日本", "Österreich".
        const auto territory = QLocale::codeToTerritory(QString::fromStdString(code));
        // A code Qt does not know skips only the native names; the aliases below are still added.
        if (territory == QLocale::AnyTerritory) continue;
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, territory))
            add(locale.nativeTerritoryName().toStdString(), code, {});
    }
    for (const auto& [code, alias] : countryAliases()) add(alias, code, {});

    std::map<std::string, std::string> isoNames;
    // Raw ISO names, not display names, so spellings still sees brackets and inverted commas.
    for (const auto& entry : iso2.at("3166-2"))
        isoNames[entry.at("code")] = entry.at("name").get<std::string>();
    for (const auto& region : regions) {
        const std::string iso = isoRegionCode(region, table, isoNames);
        if (iso.empty()) continue;
        const auto& [country, admin1] = region;
        // "TX", "NSW", "BY"; numbers ("AT-9", "JP-13") nobody types as a region.
        const std::string suffix = iso.substr(iso.find('-') + 1);
        if (hasLetter(suffix)) add(suffix, country, admin1);
        // at cannot throw: both paths in isoRegionCode return only codes that iso2 lists.
        for (const auto& name : spellings(isoNames.at(iso))) add(name, country, admin1);
        if (const auto english = table.englishNames.find(iso); english != table.englishNames.end())
            for (const auto& name : english->second) add(name, country, admin1);
    }
    return out;
}

}  // namespace kit::maps::data
