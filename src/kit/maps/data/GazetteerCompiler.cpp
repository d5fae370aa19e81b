// Build tool: compiles GeoNames cities1000, the ISO 3166 country and subdivision names and the
// region table into the gazetteer file the maps kit searches. Usage:
//   lumora_gazetteer_compiler CITIES1000.TXT ISO_3166-1.JSON ISO_3166-2.JSON REGIONS.TSV OUT
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/maps/data/Qualifiers.h"
#include "kit/maps/detail/NameKey.h"
#include "kit/maps/detail/NameSearch.h"

namespace {

using kit::maps::detail::foldedKey;
using kit::maps::detail::foldedWords;

struct Place {
    long long geonameid = 0;
    std::string name;
    std::string ascii;
    std::vector<std::string> alternates;
    double lat = 0;
    double lon = 0;
    std::string feature;
    std::string country;
    std::string admin1;
    long long population = 0;
    std::string timezone;
};

// Alternate names beyond this length are mostly official long forms nobody types.
constexpr std::size_t kMaxAlternateLength = 40;
using kit::maps::data::split;
using kit::maps::detail::kAlternateNameSeparator;
using kit::maps::detail::kNameVariantBits;
using kit::maps::detail::kOwnVariantBits;
constexpr int kMaxVariants = (1 << kNameVariantBits) - 1;

std::vector<Place> readPlaces(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<Place> places;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = split(line, '\t');
        if (f.size() < 18) throw std::runtime_error("malformed line in " + file.string());
        Place p;
        p.geonameid = std::stoll(f[0]);
        p.name = f[1];
        p.ascii = f[2];
        if (!f[3].empty()) p.alternates = split(f[3], ',');
        p.lat = std::stod(f[4]);
        p.lon = std::stod(f[5]);
        p.feature = f[7];
        p.country = f[8];
        p.admin1 = f[10];
        p.population = f[14].empty() ? 0 : std::stoll(f[14]);
        p.timezone = f[17];
        places.push_back(std::move(p));
    }
    // Row ids follow population, so an index walk in id order meets the biggest places first.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.population != b.population) return a.population > b.population;
        return a.geonameid < b.geonameid;
    });
    return places;
}

nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return nlohmann::json::parse(in);
}

// ISO lists write some names inverted ("Virgin Islands, British") or with a second language in
// brackets; turn them into what a reader expects in an address line.
std::string displayName(std::string name) {
    if (const auto bracket = name.find(" ["); bracket != std::string::npos) name.resize(bracket);
    if (const auto comma = name.find(", "); comma != std::string::npos) {
        const std::string head = name.substr(0, comma);
        const std::string tail = name.substr(comma + 2);
        if (tail.find(" and ") == std::string::npos && head.find(" and ") == std::string::npos)
            name = tail + " " + head;
    }
    return name;
}

std::map<std::string, std::string> countryNames(const nlohmann::json& iso) {
    // Short forms people use where the list has only the formal one.
    const std::map<std::string, std::string> preferred = {
        {"CD", "DR Congo"}, {"FM", "Micronesia"},   {"PS", "Palestine"},       {"RU", "Russia"},
        {"XK", "Kosovo"},   {"VA", "Vatican City"}, {"FK", "Falkland Islands"}};
    std::map<std::string, std::string> names;
    for (const auto& entry : iso.at("3166-1")) {
        const std::string code = entry.at("alpha_2");
        names[code] = displayName(entry.value("common_name", entry.at("name").get<std::string>()));
    }
    for (const auto& [code, name] : preferred) names[code] = name;
    return names;
}

std::map<std::string, std::string> subdivisionNames(const nlohmann::json& iso) {
    std::map<std::string, std::string> names;
    for (const auto& entry : iso.at("3166-2"))
        names[entry.at("code")] = displayName(entry.at("name"));
    // The list spells the Belgian regions in one of their languages, inverted.
    names["BE-BRU"] = "Brussels";
    names["BE-VLG"] = "Flanders";
    names["BE-WAL"] = "Wallonia";
    return names;
}

class Database {
public:
    explicit Database(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) fail("open");
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sql);
        return statement;
    }

    void run(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) fail("step");
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void writeOwnKeys(Database& db, std::vector<std::pair<std::string, long long>> rows) {
    std::sort(rows.begin(), rows.end());
    std::vector<std::size_t> byTail(rows.size());
    for (std::size_t i = 0; i < byTail.size(); ++i) byTail[i] = i;
    std::sort(byTail.begin(), byTail.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = rows[a].first;
        const auto& y = rows[b].first;
        return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
    });
    std::vector<std::size_t> tailRank(rows.size());
    for (std::size_t rank = 0; rank < byTail.size(); ++rank) tailRank[byTail[rank]] = rank;
    auto* insert =
        db.prepare("INSERT INTO own_keys(position, key, id, tail_rank) VALUES (?,?,?,?)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_int64(insert, 1, static_cast<long long>(i));
        bindText(insert, 2, rows[i].first);
        sqlite3_bind_int64(insert, 3, rows[i].second);
        sqlite3_bind_int64(insert, 4, static_cast<long long>(tailRank[i]));
        db.run(insert);
    }
    sqlite3_finalize(insert);
}

void compile(const std::vector<Place>& places, const std::map<std::string, std::string>& countries,
             const std::map<std::string, std::string>& subdivisions,
             const std::set<kit::maps::data::Qualifier>& qualifiers,
             const std::filesystem::path& out) {
    std::filesystem::remove(out);
    Database db(out);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=4096;");
    db.exec("BEGIN");
    db.exec(
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
        "CREATE TABLE places(id INTEGER PRIMARY KEY, geonameid INTEGER NOT NULL, name TEXT NOT "
        "NULL, ascii_name TEXT, country TEXT NOT NULL, admin1 TEXT, population INTEGER NOT NULL, "
        "lat REAL NOT NULL, lon REAL NOT NULL, feature TEXT, timezone TEXT);"
        "CREATE TABLE countries(code TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE subdivisions(country TEXT NOT NULL, admin1 TEXT NOT NULL, name TEXT NOT "
        "NULL, PRIMARY KEY(country, admin1)) WITHOUT ROWID;"
        // key: the whole folded name as one token; words: its folded words. Row id = place id
        // shifted left by the variant bits plus the variant, so id order is population order.
        // A place's own names (variants 0 and 1: the name and its ASCII form) and its other
        // names are kept apart, so a search reads each kind only as far as it needs.
        // Names arrive folded; the tokenizer only splits them at spaces, keeping the marks of
        // scripts such as Devanagari or Thai inside their words.
        "CREATE VIRTUAL TABLE own_names USING fts5(key, words, content='', columnsize=0, "
        "detail=column, tokenize=\"unicode61 remove_diacritics 0 categories 'L* N* Co M*'\", "
        "prefix='1 2 3');"
        "CREATE VIRTUAL TABLE other_names USING fts5(key, words, content='', columnsize=0, "
        "detail=column, tokenize=\"unicode61 remove_diacritics 0 categories 'L* N* Co M*'\", "
        "prefix='1 2 3');"
        // The alternate names as written, to show which one a search matched.
        "CREATE TABLE place_alternates(id INTEGER PRIMARY KEY, names TEXT NOT NULL);"
        // Each place's own names folded, for finding them despite a typo: in byte order of the
        // keys, with each key's rank in byte order of the reversed keys, so nothing is sorted
        // at run time.
        "CREATE TABLE own_keys(position INTEGER PRIMARY KEY, key TEXT NOT NULL, id INTEGER NOT "
        "NULL, tail_rank INTEGER NOT NULL);"
        // Words that narrow a search to a country (admin1 empty) or one of its regions.
        "CREATE TABLE qualifiers(key TEXT NOT NULL, country TEXT NOT NULL, admin1 TEXT NOT "
        "NULL);"
        // Every place as a point, for "the biggest places in this region".
        "CREATE VIRTUAL TABLE place_points USING rtree(id, min_lat, max_lat, min_lon, max_lon);");

    auto* insertPlace = db.prepare(
        "INSERT INTO places(id, geonameid, name, ascii_name, country, admin1, population, lat, "
        "lon, feature, timezone) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    auto* insertOwnName = db.prepare("INSERT INTO own_names(rowid, key, words) VALUES (?,?,?)");
    auto* insertOtherName = db.prepare("INSERT INTO other_names(rowid, key, words) VALUES (?,?,?)");
    auto* insertAlternates = db.prepare("INSERT INTO place_alternates(id, names) VALUES (?,?)");
    std::vector<std::pair<std::string, long long>> ownKeyRows;
    auto* insertPoint = db.prepare(
        "INSERT INTO place_points(id, min_lat, max_lat, min_lon, max_lon) VALUES (?,?,?,?,?)");

    std::set<std::pair<std::string, std::string>> usedSubdivisions;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        const long long id = static_cast<long long>(i) + 1;
        sqlite3_bind_int64(insertPlace, 1, id);
        sqlite3_bind_int64(insertPlace, 2, p.geonameid);
        bindText(insertPlace, 3, p.name);
        if (p.ascii != p.name) bindText(insertPlace, 4, p.ascii);  // NULL: same as the name
        bindText(insertPlace, 5, p.country);
        bindText(insertPlace, 6, p.admin1);
        sqlite3_bind_int64(insertPlace, 7, p.population);
        sqlite3_bind_double(insertPlace, 8, p.lat);
        sqlite3_bind_double(insertPlace, 9, p.lon);
        bindText(insertPlace, 10, p.feature);
        bindText(insertPlace, 11, p.timezone);
        db.run(insertPlace);

        std::vector<std::string> candidates = {p.name, p.ascii};
        for (const auto& alternate : p.alternates) {
            if (alternate.size() <= kMaxAlternateLength) candidates.push_back(alternate);
        }
        // Variants 0 and 1 are the name and its ASCII form, so a query can tell a match on
        // the place's own name from one on an alternate name.
        std::set<std::string> seen;
        std::set<std::string> ownKeys;
        std::string alternates;
        int variant = 0;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const std::string& candidate = candidates[c];
            if (c == 2) variant = 2;
            const std::string words = foldedWords(candidate);
            if (words.empty() || !seen.insert(words).second) continue;
            const std::string key = foldedKey(candidate);
            if (variant < 2) {
                ownKeys.insert(key);
            } else {
                if (variant > 2) alternates += kAlternateNameSeparator;
                alternates += candidate;
            }
            auto* insertName = variant < 2 ? insertOwnName : insertOtherName;
            sqlite3_bind_int64(
                insertName, 1,
                (id << (variant < 2 ? kOwnVariantBits : kNameVariantBits)) | variant);
            bindText(insertName, 2, key);
            // A one-word name is fully searchable through its key.
            bindText(insertName, 3, words == key ? std::string() : words);
            db.run(insertName);
            if (++variant > kMaxVariants) break;
        }
        for (const auto& key : ownKeys) ownKeyRows.emplace_back(key, id);
        if (!alternates.empty()) {
            sqlite3_bind_int64(insertAlternates, 1, id);
            bindText(insertAlternates, 2, alternates);
            db.run(insertAlternates);
        }

        sqlite3_bind_int64(insertPoint, 1, id);
        sqlite3_bind_double(insertPoint, 2, p.lat);
        sqlite3_bind_double(insertPoint, 3, p.lat);
        sqlite3_bind_double(insertPoint, 4, p.lon);
        sqlite3_bind_double(insertPoint, 5, p.lon);
        db.run(insertPoint);

        // GeoNames uses ISO subdivision codes for some countries only (US states, Swiss
        // cantons, ...); elsewhere its admin1 codes are numbers of another scheme that would
        // name the wrong subdivision.
        const bool isoLike =
            !p.admin1.empty() && std::all_of(p.admin1.begin(), p.admin1.end(),
                                             [](unsigned char c) { return std::isalpha(c); });
        if (isoLike && subdivisions.count(p.country + "-" + p.admin1))
            usedSubdivisions.emplace(p.country, p.admin1);
    }
    sqlite3_finalize(insertPlace);
    sqlite3_finalize(insertOwnName);
    sqlite3_finalize(insertOtherName);
    sqlite3_finalize(insertAlternates);
    writeOwnKeys(db, std::move(ownKeyRows));
    sqlite3_finalize(insertPoint);

    auto* insertCountry = db.prepare("INSERT INTO countries(code, name) VALUES (?,?)");
    for (const auto& [code, name] : countries) {
        bindText(insertCountry, 1, code);
        bindText(insertCountry, 2, name);
        db.run(insertCountry);
    }
    sqlite3_finalize(insertCountry);
    auto* insertSubdivision =
        db.prepare("INSERT INTO subdivisions(country, admin1, name) VALUES (?,?,?)");
    for (const auto& [country, admin1] : usedSubdivisions) {
        bindText(insertSubdivision, 1, country);
        bindText(insertSubdivision, 2, admin1);
        bindText(insertSubdivision, 3, subdivisions.at(country + "-" + admin1));
        db.run(insertSubdivision);
    }
    sqlite3_finalize(insertSubdivision);
    auto* insertQualifier =
        db.prepare("INSERT INTO qualifiers(key, country, admin1) VALUES (?,?,?)");
    for (const auto& q : qualifiers) {
        bindText(insertQualifier, 1, q.key);
        bindText(insertQualifier, 2, q.country);
        bindText(insertQualifier, 3, q.admin1);
        db.run(insertQualifier);
    }
    sqlite3_finalize(insertQualifier);
    db.exec("INSERT INTO meta VALUES ('format', '2'), ('places', '" +
            std::to_string(places.size()) + "')");
    db.exec("INSERT INTO own_names(own_names) VALUES ('optimize')");
    db.exec("INSERT INTO other_names(other_names) VALUES ('optimize')");
    db.exec("COMMIT");
    db.exec("VACUUM");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: %s CITIES1000.TXT ISO_3166-1.JSON ISO_3166-2.JSON REGIONS.TSV "
                     "OUT.sqlite\n",
                     argv[0]);
        return 2;
    }
    try {
        const auto places = readPlaces(argv[1]);
        const auto iso1 = readJson(argv[2]);
        const auto iso2 = readJson(argv[3]);
        const auto countries = countryNames(iso1);
        const auto subdivisions = subdivisionNames(iso2);
        std::set<kit::maps::data::RegionCode> regions;
        for (const auto& place : places)
            if (!place.admin1.empty()) regions.emplace(place.country, place.admin1);
        const auto qualifiers = kit::maps::data::qualifiers(
            iso1, iso2, kit::maps::data::readRegionTable(argv[4], iso2), regions);
        const std::filesystem::path out = argv[5];
        const std::filesystem::path partial = out.string() + ".partial";
        compile(places, countries, subdivisions, qualifiers, partial);
        std::filesystem::rename(partial, out);
        std::printf("gazetteer: %zu places in %s\n", places.size(), out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gazetteer: %s\n", e.what());
        return 1;
    }
    return 0;
}
