#include "kit/maps/Gazetteer.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "kit/maps/MapData.h"
#include "kit/maps/detail/NameKey.h"
#include "kit/maps/detail/PlaceReach.h"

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

constexpr const char* kPlaceColumns =
    "SELECT p.id, p.geonameid, p.name, p.country, c.name, s.name, p.population, p.lat, p.lon, "
    "p.feature, p.timezone FROM places p LEFT JOIN countries c ON c.code = p.country "
    "LEFT JOIN subdivisions s ON s.country = p.country AND s.admin1 = p.admin1 ";

GazetteerPlace readPlace(sqlite3_stmt* s) {
    GazetteerPlace place;
    place.id = sqlite3_column_int64(s, 0);
    place.geonameId = sqlite3_column_int64(s, 1);
    place.name = columnText(s, 2);
    place.countryCode = columnText(s, 3);
    place.country = sqlite3_column_type(s, 4) == SQLITE_NULL ? place.countryCode : columnText(s, 4);
    if (sqlite3_column_type(s, 5) != SQLITE_NULL) place.subdivision = columnText(s, 5);
    place.population = sqlite3_column_int64(s, 6);
    place.coordinate = {sqlite3_column_double(s, 7), sqlite3_column_double(s, 8)};
    place.featureCode = columnText(s, 9);
    place.timezone = columnText(s, 10);
    return place;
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
    Statement reach;
    Statement inBox;
    std::size_t count = 0;

    ~Impl() {
        // Statements first: a connection with live statements does not close.
        byId = {};
        match = {};
        reach = {};
        inBox = {};
        sqlite3_close(db);
    }

    std::optional<GazetteerPlace> placeLocked(std::int64_t id) const {
        Use use(byId);
        sqlite3_bind_int64(*use, 1, id);
        if (sqlite3_step(*use) != SQLITE_ROW) return std::nullopt;
        return readPlace(*use);
    }

    // Adds the best of the places matching `expression` that `places` does not hold yet,
    // until it holds `limit`. Rows come in id order (biggest place first); up to three times
    // what is missing are weighed, and a match on an alternate name only counts for less, so
    // "san fran" finds San Francisco before San Francisco de Quito.
    void addMatches(const std::string& expression, std::size_t limit,
                    std::vector<GazetteerPlace>& places, std::set<std::int64_t>& seen) const {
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
        std::vector<std::pair<double, GazetteerPlace>> group;
        for (const auto& [id, ownName] : candidates) {
            if (auto place = placeLocked(id)) {
                const double weight = double(place->population) * (ownName ? 1.0 : 0.3);
                group.emplace_back(weight, std::move(*place));
            }
        }
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [weight, place] : group) {
            if (places.size() == limit) break;
            places.push_back(std::move(place));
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
    if (sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return fail("cannot open " + file.string() + ": " + sqlite3_errmsg(impl->db));
    impl->byId = Statement(impl->db, (std::string(kPlaceColumns) + "WHERE p.id = ?").c_str());
    impl->match = Statement(
        impl->db, "SELECT rowid FROM place_names WHERE place_names MATCH ? ORDER BY rowid");
    impl->reach = Statement(impl->db,
                            "SELECT place, lat, lon, radius_km FROM place_reach WHERE min_lat <= "
                            "?1 AND max_lat >= ?1 AND min_lon <= ?2 AND max_lon >= ?2");
    impl->inBox = Statement(impl->db,
                            "SELECT DISTINCT place FROM place_reach WHERE max_lat >= ?1 AND "
                            "min_lat <= ?2 AND max_lon >= ?3 AND min_lon <= ?4 AND lat BETWEEN ?1 "
                            "AND ?2 AND lon BETWEEN ?3 AND ?4 ORDER BY place LIMIT ?5");
    if (!impl->byId || !impl->match || !impl->reach || !impl->inBox)
        return fail(file.string() + " is not a gazetteer: " + sqlite3_errmsg(impl->db));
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
    std::optional<std::int64_t> best;
    double bestScore = 0;
    {
        Use use(impl_->reach);
        sqlite3_bind_double(*use, 1, coordinate.latitude);
        sqlite3_bind_double(*use, 2, coordinate.longitude);
        while (sqlite3_step(*use) == SQLITE_ROW) {
            const double lat = sqlite3_column_double(*use, 1);
            const double lon = sqlite3_column_double(*use, 2);
            const double radius = sqlite3_column_double(*use, 3);
            const double distance =
                detail::distanceKm(coordinate.latitude, coordinate.longitude, lat, lon);
            // The stored box is a square around the reach; the reach itself is a circle.
            if (distance > std::min(detail::kMaxReachKm, 4.0 * radius)) continue;
            const double score = distance / radius;
            if (!best || score < bestScore) {
                best = sqlite3_column_int64(*use, 0);
                bestScore = score;
            }
        }
    }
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
