/*
 * Answers place lookups from a read-only SQLite gazetteer: name completion, lookup by id, the
 * place nearest a coordinate, and places inside a box. open checks the file, opens it immutable,
 * prepares the shared statements, checks the name search tables and loads country and subdivision
 * names into memory; shared() keeps one such object per process. The queries take the Impl mutex
 * because the connection is opened without SQLite's own mutex and the prepared statements are
 * reused, and they turn ids into GazetteerPlace rows through placeLocked. The reverse-lookup grid
 * is built from the places table on the first placeAt.
 */
#include "kit/maps/Gazetteer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "kit/maps/MapData.h"
#include "kit/maps/detail/GazetteerSql.h"
#include "kit/maps/detail/NameKey.h"
#include "kit/maps/detail/NameSearch.h"
#include "kit/maps/detail/PlaceReach.h"
#include "kit/maps/detail/ReachGrid.h"

namespace kit::maps {

namespace {

using detail::columnText;
using detail::Statement;
using detail::Use;

constexpr const char* kPlaceById =
    "SELECT id, geonameid, name, country, admin1, population, lat, lon, feature, timezone "
    "FROM places WHERE id = ?";

// Country and subdivision names are few; kept in memory instead of joined for every place.
using Names = std::map<std::string, std::string, std::less<>>;

// Columns follow kPlaceById's order; a country code with no name falls back to the code itself,
// and the subdivision is looked up under "country-admin1", e.g. "US-NY", staying empty when
// absent.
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

// Builds a file: URI so the immutable parameter can be passed; any byte other than letters, digits
// and / - _ . ~ is percent-encoded with two upper-case hex digits, e.g. a space becomes %20.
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
    // A statement that fails to prepare leaves the map empty instead of failing the open.
    while (all && sqlite3_step(all.get()) == SQLITE_ROW)
        names.emplace(columnText(all.get(), 0), columnText(all.get(), 1));
    return names;
}

}  // namespace

std::string GazetteerPlace::regionText() const {
    if (subdivision && !subdivision->empty()) return *subdivision + ", " + country;
    return country;
}

std::string GazetteerPlace::searchSubtitle() const {
    // "New York" for New York City needs no word on why it matched.
    if (!matchedName || detail::foldedKey(name).starts_with(detail::foldedKey(*matchedName)))
        return regionText();
    return regionText() + " \u2014 also " + *matchedName;
}

struct Gazetteer::Impl {
    sqlite3* db = nullptr;
    mutable std::mutex mutex;
    Statement byId;
    Statement inBox;
    std::size_t count = 0;
    Names countries;     // by ISO code
    Names subdivisions;  // by "country-admin1"
    std::optional<detail::NameSearch> search;
    // Loaded at first use.
    std::optional<detail::ReachGrid> grid;

    // Only rows whose feature code isReverseCandidate accepts enter the grid; the callers hold the
    // mutex, so it is built once.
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
        inBox = {};
        // The name search holds statements on the same connection, so it is released before
        // sqlite3_close as well.
        search.reset();
        sqlite3_close(db);
    }

    std::optional<GazetteerPlace> placeLocked(std::int64_t id) const {
        Use use(byId);
        sqlite3_bind_int64(*use, 1, id);
        // An id with no row gives nullopt rather than an empty place.
        if (sqlite3_step(*use) != SQLITE_ROW) return std::nullopt;
        return readPlace(*use, countries, subdivisions);
    }
};

Gazetteer::Gazetteer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Gazetteer::~Gazetteer() = default;

std::shared_ptr<Gazetteer> Gazetteer::open(const std::filesystem::path& file, std::string* whyNot) {
    auto impl = std::make_unique<Impl>();
    // The reason is written only when the caller passed somewhere to put it.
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
    impl->inBox = Statement(impl->db,
                            "SELECT id FROM place_points WHERE min_lat >= ?1 AND max_lat <= ?2 AND "
                            "min_lon >= ?3 AND max_lon <= ?4 ORDER BY id LIMIT ?5");
    // Preparing fails when the expected tables are missing, which is how a file that is not a
    // gazetteer is caught.
    if (!impl->byId || !impl->inBox)
        return fail(file.string() + " is not a gazetteer: " + sqlite3_errmsg(impl->db));
    impl->search.emplace(impl->db);
    // NameSearch reports whether its own tables are usable; when they are not, the file is
    // reported as built for another version.
    if (!impl->search->isReady())
        return fail(file.string() + " is a gazetteer of another version; rebuild it");
    impl->countries = readNames(impl->db, "SELECT code, name FROM countries");
    impl->subdivisions =
        readNames(impl->db, "SELECT country || '-' || admin1, name FROM subdivisions");
    Statement count(impl->db, "SELECT count(*) FROM places");
    // If the count query fails the count stays 0; it only sizes the grid's vector and answers
    // placeCount.
    if (count && sqlite3_step(count.get()) == SQLITE_ROW)
        impl->count = std::size_t(sqlite3_column_int64(count.get(), 0));
    return std::shared_ptr<Gazetteer>(new Gazetteer(std::move(impl)));
}

std::shared_ptr<Gazetteer> Gazetteer::shared(std::string* whyNot) {
    static std::mutex mutex;
    static std::shared_ptr<Gazetteer> instance;
    std::lock_guard lock(mutex);
    // A failed open is not cached: instance stays null, so the next call tries again.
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
    std::lock_guard lock(impl_->mutex);
    std::vector<GazetteerPlace> places;
    for (auto& match : impl_->search->complete(fragment, limit)) {
        if (auto place = impl_->placeLocked(match.id)) {
            place->matchedName = std::move(match.alternateName);
            places.push_back(std::move(*place));
        }
    }
    return places;
}

std::optional<GazetteerPlace> Gazetteer::place(std::int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->placeLocked(id);
}

std::optional<GazetteerPlace> Gazetteer::placeAt(Coordinate coordinate) const {
    // Written as a negation so NaN coordinates also fail the range check and return nullopt.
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
    // A box whose west edge lies east of its east edge crosses the 180° meridian and is split,
    // e.g. 170 to -170 becomes 170..180 and -180..-170.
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
        // Each span is limited separately, so up to twice `limit` ids may be found; the set sorts
        // and removes duplicates, and the loop below keeps the smallest `limit` ids that still
        // have a row.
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
    // Read without the mutex; count is only set in open, before the object is shared.
    return impl_->count;
}

}  // namespace kit::maps
