#include "kit/maps/Gazetteer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "kit/maps/MapData.h"
#include "kit/maps/detail/NameKey.h"
#include "kit/maps/detail/PlaceReach.h"
#include "kit/maps/detail/ReachGrid.h"

namespace kit::maps {

namespace {

// Low bits of a name row's id number the place's name variants.
constexpr int kVariantBits = 6;

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            s_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(Statement&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(s_, other.s_);
        return *this;
    }
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Resets the statement on every exit path so the next caller starts clean.
class Use {
public:
    explicit Use(const Statement& statement) : s_(statement.get()) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return s_; }

private:
    sqlite3_stmt* s_;
};

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

constexpr const char* kPlaceById =
    "SELECT id, geonameid, name, country, admin1, population, lat, lon, feature, timezone "
    "FROM places WHERE id = ?";

// Country and subdivision names are few; kept in memory instead of joined for every place.
using Names = std::map<std::string, std::string, std::less<>>;

GazetteerPlace readPlace(sqlite3_stmt* s, const Names& countries, const Names& subdivisions) {
    GazetteerPlace place;
    place.id = sqlite3_column_int64(s, 0);
    place.geonameId = sqlite3_column_int64(s, 1);
    place.name = columnText(s, 2);
    place.countryCode = columnText(s, 3);
    const auto country = countries.find(place.countryCode);
    place.country = country == countries.end() ? place.countryCode : country->second;
    if (const auto sub = subdivisions.find(place.countryCode + '-' + columnText(s, 4));
        sub != subdivisions.end())
        place.subdivision = sub->second;
    place.population = sqlite3_column_int64(s, 5);
    place.coordinate = {sqlite3_column_double(s, 6), sqlite3_column_double(s, 7)};
    place.featureCode = columnText(s, 8);
    place.timezone = columnText(s, 9);
    return place;
}

std::string immutableUri(const std::filesystem::path& file) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

Names readNames(sqlite3* db, const char* sql) {
    Names names;
    Statement all(db, sql);
    while (all && sqlite3_step(all.get()) == SQLITE_ROW)
        names.emplace(columnText(all.get(), 0), columnText(all.get(), 1));
    return names;
}

}  // namespace

std::string GazetteerPlace::regionText() const {
    if (subdivision && !subdivision->empty()) return *subdivision + ", " + country;
    return country;
}

struct Gazetteer::Impl {
    sqlite3* db = nullptr;
    mutable std::mutex mutex;
    Statement byId;
    Statement match;
    Statement inBox;
    std::size_t count = 0;
    Names countries;     // by ISO code
    Names subdivisions;  // by "country-admin1"
    // Loaded at first use: searching needs only the populations, reverse geocoding the grid.
    std::vector<std::int64_t> population;  // by place id
    std::optional<detail::ReachGrid> grid;

    const std::vector<std::int64_t>& populations() {
        if (population.empty()) {
            population.assign(count + 1, 0);
            Statement all(db, "SELECT id, population FROM places");
            while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
                const auto id = std::size_t(sqlite3_column_int64(all.get(), 0));
                if (id < population.size()) population[id] = sqlite3_column_int64(all.get(), 1);
            }
        }
        return population;
    }

    const detail::ReachGrid& reachGrid() {
        if (!grid) {
            std::vector<detail::ReachGrid::Place> places;
            places.reserve(count);
            Statement all(db, "SELECT lat, lon, population, id, feature FROM places");
            while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
                if (!detail::isReverseCandidate(columnText(all.get(), 4))) continue;
                places.push_back(
                    {sqlite3_column_double(all.get(), 0), sqlite3_column_double(all.get(), 1),
                     sqlite3_column_int64(all.get(), 2), sqlite3_column_int64(all.get(), 3)});
            }
            grid.emplace(places);
        }
        return *grid;
    }

    ~Impl() {
        // Statements first: a connection with live statements does not close.
        byId = {};
        match = {};
        inBox = {};
        sqlite3_close(db);
    }

    std::optional<GazetteerPlace> placeLocked(std::int64_t id) const {
        Use use(byId);
        sqlite3_bind_int64(*use, 1, id);
        if (sqlite3_step(*use) != SQLITE_ROW) return std::nullopt;
        return readPlace(*use, countries, subdivisions);
    }

    // Adds the best of the places matching `expression` that `places` does not hold yet,
    // until it holds `limit`. Rows come in id order (biggest place first); up to three times
    // what is missing are weighed, and a match on an alternate name only counts for less, so
    // "san fran" finds San Francisco before San Francisco de Quito.
    void addMatches(const std::string& expression, std::size_t limit,
                    std::vector<GazetteerPlace>& places, std::set<std::int64_t>& seen) {
        if (places.size() >= limit) return;
        const std::size_t wanted = 3 * (limit - places.size());
        std::vector<std::pair<std::int64_t, bool>> candidates;  // id, matched its own name
        {
            Use use(match);
            sqlite3_bind_text(*use, 1, expression.c_str(), int(expression.size()), SQLITE_STATIC);
            while (sqlite3_step(*use) == SQLITE_ROW) {
                const std::int64_t row = sqlite3_column_int64(*use, 0);
                const std::int64_t id = row >> kVariantBits;
                const bool ownName = (row & ((1 << kVariantBits) - 1)) < 2;
                if (!seen.count(id)) {
                    if (candidates.size() == wanted) break;
                    seen.insert(id);
                    candidates.emplace_back(id, ownName);
                } else if (ownName && !candidates.empty() && candidates.back().first == id) {
                    candidates.back().second = true;
                }
            }
        }
        const auto& people = populations();
        std::vector<std::pair<double, std::int64_t>> group;
        for (const auto& [id, ownName] : candidates) {
            const auto population = std::size_t(id) < people.size() ? people[std::size_t(id)] : 0;
            group.emplace_back(double(population) * (ownName ? 1.0 : 0.3), id);
        }
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [weight, id] : group) {
            if (places.size() == limit) break;
            if (auto place = placeLocked(id)) places.push_back(std::move(*place));
        }
    }
};

Gazetteer::Gazetteer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Gazetteer::~Gazetteer() = default;

std::shared_ptr<Gazetteer> Gazetteer::open(const std::filesystem::path& file, std::string* whyNot) {
    auto impl = std::make_unique<Impl>();
    const auto fail = [&](std::string reason) -> std::shared_ptr<Gazetteer> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return fail("no gazetteer at " + file.string());
    // immutable: the file never changes while open, so SQLite skips locking and change checks
    // on every statement (they cost more than the lookups themselves).
    if (sqlite3_open_v2(immutableUri(file).c_str(), &impl->db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK)
        return fail("cannot open " + file.string() + ": " + sqlite3_errmsg(impl->db));
    // Read-only and read at random: map the file rather than copy pages through the cache.
    sqlite3_exec(impl->db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    impl->byId = Statement(impl->db, kPlaceById);
    impl->match = Statement(
        impl->db, "SELECT rowid FROM place_names WHERE place_names MATCH ? ORDER BY rowid");
    impl->inBox = Statement(impl->db,
                            "SELECT id FROM place_points WHERE min_lat >= ?1 AND max_lat <= ?2 AND "
                            "min_lon >= ?3 AND max_lon <= ?4 ORDER BY id LIMIT ?5");
    if (!impl->byId || !impl->match || !impl->inBox)
        return fail(file.string() + " is not a gazetteer: " + sqlite3_errmsg(impl->db));
    impl->countries = readNames(impl->db, "SELECT code, name FROM countries");
    impl->subdivisions =
        readNames(impl->db, "SELECT country || '-' || admin1, name FROM subdivisions");
    Statement count(impl->db, "SELECT count(*) FROM places");
    if (count && sqlite3_step(count.get()) == SQLITE_ROW)
        impl->count = std::size_t(sqlite3_column_int64(count.get(), 0));
    return std::shared_ptr<Gazetteer>(new Gazetteer(std::move(impl)));
}

std::shared_ptr<Gazetteer> Gazetteer::shared(std::string* whyNot) {
    static std::mutex mutex;
    static std::shared_ptr<Gazetteer> instance;
    std::lock_guard lock(mutex);
    if (instance) return instance;
    const auto file = mapDataFile("gazetteer.sqlite");
    if (!file) {
        if (whyNot) *whyNot = "gazetteer.sqlite is not installed";
        return nullptr;
    }
    instance = open(*file, whyNot);
    return instance;
}

std::vector<GazetteerPlace> Gazetteer::complete(std::string_view fragment,
                                                std::size_t limit) const {
    const std::string key = detail::foldedKey(fragment);
    if (key.empty() || limit == 0) return {};
    const std::string words = detail::foldedWords(fragment);

    // Folded text is letters, digits and single spaces only, so quoting each token is enough.
    std::string wordQuery = "words : (";
    std::string::size_type start = 0;
    for (;;) {
        const auto end = words.find(' ', start);
        wordQuery += '"' + words.substr(start, end - start) + '"';
        if (end == std::string::npos) break;
        wordQuery += ' ';
        start = end + 1;
    }
    wordQuery += " *)";

    std::lock_guard lock(impl_->mutex);
    std::vector<GazetteerPlace> places;
    std::set<std::int64_t> seen;
    impl_->addMatches("key : \"" + key + "\"", limit, places, seen);
    impl_->addMatches("key : \"" + key + "\" *", limit, places, seen);
    impl_->addMatches(wordQuery, limit, places, seen);
    return places;
}

std::optional<GazetteerPlace> Gazetteer::place(std::int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->placeLocked(id);
}

std::optional<GazetteerPlace> Gazetteer::placeAt(Coordinate coordinate) const {
    if (!(coordinate.latitude >= -90 && coordinate.latitude <= 90 && coordinate.longitude >= -180 &&
          coordinate.longitude <= 180))
        return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    const auto best = impl_->reachGrid().placeAt(coordinate.latitude, coordinate.longitude);
    if (!best) return std::nullopt;
    return impl_->placeLocked(*best);
}

std::vector<GazetteerPlace> Gazetteer::placesIn(Coordinate southWest, Coordinate northEast,
                                                std::size_t limit) const {
    std::vector<std::pair<double, double>> spans;
    if (southWest.longitude <= northEast.longitude) {
        spans.emplace_back(southWest.longitude, northEast.longitude);
    } else {
        spans.emplace_back(southWest.longitude, 180.0);
        spans.emplace_back(-180.0, northEast.longitude);
    }
    std::lock_guard lock(impl_->mutex);
    std::set<std::int64_t> ids;
    for (const auto& [west, east] : spans) {
        Use use(impl_->inBox);
        sqlite3_bind_double(*use, 1, southWest.latitude);
        sqlite3_bind_double(*use, 2, northEast.latitude);
        sqlite3_bind_double(*use, 3, west);
        sqlite3_bind_double(*use, 4, east);
        sqlite3_bind_int64(*use, 5, std::int64_t(limit));
        while (sqlite3_step(*use) == SQLITE_ROW) ids.insert(sqlite3_column_int64(*use, 0));
    }
    std::vector<GazetteerPlace> places;
    for (const auto id : ids) {
        if (places.size() == limit) break;
        if (auto place = impl_->placeLocked(id)) places.push_back(std::move(*place));
    }
    return places;
}

std::size_t Gazetteer::placeCount() const {
    return impl_->count;
}

}  // namespace kit::maps
