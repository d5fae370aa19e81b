/*
 * Loads named, populated places from a SQLite gazetteer and indexes them by map area. open() finds
 * the table's columns among a few accepted spellings and reads every row. It hands the list to
 * fromPlaces, which sorts it by population and buckets it into a 256×256 grid stored as an offset
 * array plus one flat index list. placesIn() gathers the buckets a rectangle touches, or gives up
 * when it spans too many. shared() loads gazetteer.sqlite once per process.
 */
#include "kit/maps/view/detail/PlaceIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "kit/maps/MapData.h"

namespace kit::maps::detail {

namespace {

// The first of the candidate names that the table has as a column.
std::string pickColumn(sqlite3* db, std::initializer_list<const char*> candidates) {
    std::vector<std::string> columns;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(places)", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (const auto* text = sqlite3_column_text(statement, 1))
                columns.emplace_back(reinterpret_cast<const char*>(text));
        }
    }
    sqlite3_finalize(statement);
    // Candidates are tried in the order given, so with both name and title present, name wins.
    for (const char* candidate : candidates) {
        if (std::find(columns.begin(), columns.end(), candidate) != columns.end()) return candidate;
    }
    return {};
}

}  // namespace

std::shared_ptr<const PlaceIndex> PlaceIndex::open(const std::filesystem::path& gazetteer) {
    sqlite3* db = nullptr;
    const std::string uri = gazetteer.string();
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a connection even when it fails, so it is closed here too.
        sqlite3_close(db);
        return nullptr;
    }
    const std::string name = pickColumn(db, {"name", "title"});
    const std::string population = pickColumn(db, {"population"});
    const std::string lat = pickColumn(db, {"lat", "latitude"});
    const std::string lon = pickColumn(db, {"lon", "lng", "longitude"});
    std::vector<Place> places;
    // All four columns must be found or no places are read. The query text contains only the
    // candidate literals listed above.
    if (!name.empty() && !population.empty() && !lat.empty() && !lon.empty()) {
        const std::string sql = "SELECT " + name + ", " + population + ", " + lat + ", " + lon +
                                " FROM places ORDER BY " + population + " DESC";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                // Rows without a name are skipped; a NULL population or coordinate reads as 0.
                if (!text) continue;
                places.push_back({QString::fromUtf8(reinterpret_cast<const char*>(text),
                                                    sqlite3_column_bytes(statement, 0)),
                                  mapPointForCoordinate({sqlite3_column_double(statement, 2),
                                                         sqlite3_column_double(statement, 3)}),
                                  sqlite3_column_double(statement, 1)});
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // A gazetteer with no usable rows is treated like a missing one.
    if (places.empty()) return nullptr;
    return fromPlaces(std::move(places));
}

std::shared_ptr<const PlaceIndex> PlaceIndex::shared() {
    static std::once_flag once;
    static std::shared_ptr<const PlaceIndex> index;
    std::call_once(once, [] {
        if (const auto file = mapDataFile("gazetteer.sqlite")) index = open(*file);
    });
    return index;
}

std::shared_ptr<const PlaceIndex> PlaceIndex::fromPlaces(std::vector<Place> places) {
    // The sort is stable, so equal populations keep their input order. The rest of the index
    // depends on this descending order.
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.population > b.population; });
    auto index = std::make_shared<PlaceIndex>();
    index->places_ = std::move(places);
    // Places bucketed by grid cell; within a cell they keep their population order.
    const auto cellOf = [](const MapPoint& p) {
        // A point on the far edge, x 1.0, gives 256 and is clamped into cell 255.
        const int x = std::clamp(static_cast<int>(p.x * kGrid), 0, kGrid - 1);
        const int y = std::clamp(static_cast<int>(p.y * kGrid), 0, kGrid - 1);
        return static_cast<std::size_t>(y) * kGrid + x;
    };
    index->cellStart_.assign(std::size_t(kGrid) * kGrid + 1, 0);
    // Counting sort: each place bumps the slot after its cell, and the prefix sum turns counts
    // into start offsets. With 2 places in cell 0 and 1 in cell 1, cellStart_ begins 0, 2, 3.
    for (const Place& place : index->places_) ++index->cellStart_[cellOf(place.point) + 1];
    for (std::size_t i = 1; i < index->cellStart_.size(); ++i)
        index->cellStart_[i] += index->cellStart_[i - 1];
    index->cellPlaces_.resize(index->places_.size());
    // next holds each cell's write cursor. Filling in population order keeps each bucket most
    // populous first.
    std::vector<std::uint32_t> next(index->cellStart_.begin(), index->cellStart_.end() - 1);
    for (std::uint32_t i = 0; i < index->places_.size(); ++i)
        index->cellPlaces_[next[cellOf(index->places_[i].point)]++] = i;
    return index;
}

std::optional<std::vector<std::uint32_t>> PlaceIndex::placesIn(const MapRect& rect) const {
    // x is left unclamped so a view across the antimeridian works: x from -0.01 to 0.04 gives
    // columns -3..10, and -3 wraps to 253 below. y is clamped because the map does not repeat
    // vertically.
    const int x0 = static_cast<int>(std::floor(rect.x * kGrid));
    const int x1 = static_cast<int>(std::floor((rect.x + rect.width) * kGrid));
    const int y0 = std::clamp(static_cast<int>(std::floor(rect.y * kGrid)), 0, kGrid - 1);
    const int y1 =
        std::clamp(static_cast<int>(std::floor((rect.y + rect.height) * kGrid)), 0, kGrid - 1);
    // Beyond 64 columns or 1024 cells a full scan is returned instead. The column limit also keeps
    // the wrapped range from visiting a column twice.
    if (x1 - x0 + 1 > kGrid / 4 || (x1 - x0 + 1) * (y1 - y0 + 1) > 1024) return std::nullopt;
    std::vector<std::uint32_t> found;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::size_t cell = std::size_t(y) * kGrid + ((x % kGrid) + kGrid) % kGrid;
            found.insert(found.end(), cellPlaces_.begin() + cellStart_[cell],
                         cellPlaces_.begin() + cellStart_[cell + 1]);
        }
    }
    // Ascending indices mean descending population, since places_ is sorted that way.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace kit::maps::detail
