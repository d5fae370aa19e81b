/*
 * Exercises the gazetteer built from the installed data. It covers name completion that folds
 * case, diacritics, punctuation and spaces, the ranking of whole-name matches, finding the place
 * that owns a coordinate, listing the biggest places in a box, and the reason given when a file
 * cannot be opened. Most tests take the installed gazetteer and stop if it is absent. A second
 * suite checks ReachGrid directly: for a point, it picks a place by weighing distance against the
 * place's size, including across the antimeridian.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "InstalledGazetteer.h"
#include "kit/maps/Gazetteer.h"
#include "kit/maps/detail/ReachGrid.h"

namespace kit::maps {
namespace {

TEST(GazetteerTest, HoldsEveryPlaceOfTheSourceData) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    EXPECT_GT(gazetteer->placeCount(), 130000u);
}

struct CompletionCase {
    const char* fragment;
    const char* title;
    const char* subtitle;
};

TEST(GazetteerTest, CompletesPlaceNamesBestFirst) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    const CompletionCase cases[] = {
        {"Paris", "Paris", "France"},
        {"paris", "Paris", "France"},
        {"Lond", "London", "England, United Kingdom"},
        {"Zurich", "Zürich", "Zürich, Switzerland"},               // diacritics do not count
        {"ZÜRICH", "Zürich", "Zürich, Switzerland"},               // nor case
        {"New York", "New York City", "New York, United States"},  // two words, an alternate name
        {"new yo", "New York City", "New York, United States"},
        {"san fran", "San Francisco", "California, United States"},  // not "San Francisco de Quito"
        {"Saint-Etienne", "Saint-Étienne", "France"},                // punctuation does not count
        {"york", "York", "England, United Kingdom"},  // a whole-name match beats a bigger city
        {"Munchen", "Munich", "Germany"},             // an alternate name finds the place
        {"  Sydney ", "Sydney", "Australia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        // Only the first of up to ten results is checked, so each case pins down the ranking and
        // not just a hit.
        const auto places = gazetteer->complete(c.fragment, 10);
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places.front().name, c.title);
        EXPECT_EQ(places.front().regionText(), c.subtitle);
    }
}

TEST(GazetteerTest, PutsWholeNameMatchesFirstAndHonoursTheLimit) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    EXPECT_EQ(gazetteer->complete("Par", 12).size(), 12u);
    EXPECT_EQ(gazetteer->complete("Paris", 1).size(), 1u);

    const auto places = gazetteer->complete("Paris", 30);
    const auto at = [&](const std::string& name, const std::string& country) {
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].name == name && places[i].countryCode == country) return i;
        return places.size();
    };
    // Paris, Texas (a whole-name match) comes before bigger places whose names only start with
    // "Paris" (Parisian suburbs would), and the French capital before it.
    ASSERT_LT(at("Paris", "US"), places.size());
    EXPECT_EQ(at("Paris", "FR"), 0u);
    // Index of the first result whose name is more than six bytes long, or places.size() if there
    // is none; Paris, Texas must rank before it.
    const std::size_t firstLonger =
        std::find_if(places.begin(), places.end(),
                     [](const GazetteerPlace& p) { return p.name.size() > 6; }) -
        places.begin();
    EXPECT_LT(at("Paris", "US"), firstLonger);
}

TEST(GazetteerTest, FindsNothingForBlankOrUnknownText) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    // Quotes and operators are folded away, never read as query syntax.
    for (const char* fragment : {"", "   ", "-,.", "xqzzvkw", "\"", "paris\" OR \"x", "*"}) {
        SCOPED_TRACE(fragment);
        EXPECT_TRUE(gazetteer->complete(fragment, 10).empty());
    }
}

struct PlaceAtCase {
    const char* what;
    Coordinate at;
    const char* name;  // null: no place
    const char* country;
    const char* subdivision;
};

TEST(GazetteerTest, NamesThePlaceACoordinateBelongsTo) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    // Places are named together with their country. A subdivision is expected only for some of
    // them, and its absence is checked too. Points in open ocean and a latitude of 95, outside -90
    // to 90, must give no place.
    const PlaceAtCase cases[] = {
        {"Eiffel Tower", {48.8584, 2.2945}, "Paris", "France", nullptr},
        {"Sydney Opera House", {-33.8568, 151.2153}, "Sydney", "Australia", nullptr},
        {"Statue of Liberty", {40.6892, -74.0445}, "New York City", "United States", "New York"},
        {"Bern old town", {46.948, 7.4474}, "Bern", "Switzerland", "Bern"},
        {"Suva, beside the antimeridian", {-18.1416, 178.4419}, "Suva", "Fiji", nullptr},
        {"mid-Pacific", {0, -140}, nullptr, nullptr, nullptr},
        {"South Atlantic", {-40, -20}, nullptr, nullptr, nullptr},
        {"latitude out of range", {95, 2.29}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto place = gazetteer->placeAt(c.at);
        if (!c.name) {
            EXPECT_FALSE(place) << place->name;
            continue;
        }
        ASSERT_TRUE(place);
        EXPECT_EQ(place->name, c.name);
        EXPECT_EQ(place->country, c.country);
        if (c.subdivision) {
            EXPECT_EQ(place->subdivision, c.subdivision);
        } else {
            EXPECT_FALSE(place->subdivision);
        }
    }
}

TEST(GazetteerTest, ListsTheBiggestPlacesOfARegion) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    // The corners are south-west, then north-east; the five places must be the biggest inside the
    // box, with Paris first.
    const auto places = gazetteer->placesIn({48.5, 1.8}, {49.2, 2.9}, 5);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places.front().name, "Paris");
    for (const auto& place : places) {
        EXPECT_GE(place.coordinate.latitude, 48.5);
        EXPECT_LE(place.coordinate.longitude, 2.9);
    }
    // A box across the antimeridian.
    const auto fiji = gazetteer->placesIn({-19, 177}, {-16, -179.5}, 3);
    ASSERT_FALSE(fiji.empty());
    EXPECT_EQ(fiji.front().countryCode, "FJ");
}

TEST(GazetteerTest, OpeningSaysWhyAFileIsNoGazetteer) {
    QTemporaryDir dir;
    const std::filesystem::path missing = dir.filePath(QStringLiteral("none.sqlite")).toStdString();
    std::string whyNot;
    // A missing file must fail, and the reason must name the file.
    EXPECT_FALSE(Gazetteer::open(missing, &whyNot));
    EXPECT_NE(whyNot.find("none.sqlite"), std::string::npos);

    const std::filesystem::path other = dir.filePath(QStringLiteral("other.sqlite")).toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // A valid SQLite database with an unrelated table, so the open fails on content rather than on
    // the file.
    sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    whyNot.clear();
    EXPECT_FALSE(Gazetteer::open(other, &whyNot));
    EXPECT_NE(whyNot.find("not a gazetteer"), std::string::npos);
}

}  // namespace
}  // namespace kit::maps

namespace kit::maps::detail {
namespace {

TEST(ReachGridTest, PicksThePlaceNearestForItsSizeAcrossTheAntimeridianToo) {
    constexpr double kmLon = 1.0 / 111.195;  // one km in degrees of longitude at the equator
    // A city of a million (radius 13 km) 8 km east, a village of a thousand (1.4 km) west.
    const ReachGrid grid(
        {{0, 8 * kmLon, 1'000'000, 1}, {0, -1 * kmLon, 1'000, 2}, {0, 179.98, 500'000, 3}});
    struct Case {
        const char* what;
        double lon;
        std::optional<std::int64_t> place;
    };
    // At longitude 0 the village is 1 km away and the city 8 km, yet the city is expected:
    // nearness is judged against size, not distance alone. The Pacific city at 179.98 and the
    // point at -179.99 are 0.03 degrees, about 3.3 km, apart across 180.
    const Case cases[] = {
        {"on the village", -1 * kmLon, 2},
        {"half a km from the village, 8.5 from the city", -0.5 * kmLon, 2},
        {"1 km from the village, 8 from the city", 0, 1},
        {"inside the city", 8 * kmLon, 1},
        {"across the antimeridian from a city", -179.99, 3},
        {"too far from anything", 90, std::nullopt},
        {"beyond the 40 km cap", 8 * kmLon + 45 * kmLon, std::nullopt},
    };
    // placeAt takes latitude, then longitude, and returns the id given as the last field of an
    // entry, or nullopt.
    for (const auto& c : cases) EXPECT_EQ(grid.placeAt(0, c.lon), c.place) << c.what;
}

}  // namespace
}  // namespace kit::maps::detail
