// What people type into the place search, against the installed gazetteer: own names before
// other places' old or foreign names, "City, Region" and "City Country", names in their own
// scripts, and small typos.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "InstalledGazetteer.h"
#include "kit/maps/Gazetteer.h"
#include "kit/maps/detail/NameKey.h"

namespace kit::maps {
namespace {

std::string describe(const std::vector<GazetteerPlace>& places) {
    std::string out;
    for (const auto& place : places)
        out += "\n  " + place.name + " (" + place.countryCode + ") " + place.searchSubtitle();
    return out;
}

constexpr std::size_t kNotListed = std::size_t(-1);

// Where the first place called `name` in `country` (and `subdivision`, when given) is listed.
std::size_t rankOf(const std::vector<GazetteerPlace>& places, const std::string& name,
                   const std::string& country, const char* subdivision = nullptr) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& p = places[i];
        if (p.name == name && p.countryCode == country &&
            (!subdivision || p.subdivision == subdivision))
            return i;
    }
    return kNotListed;
}

struct Expected {
    const char* query;
    const char* name;
    const char* country;
    const char* subdivision = nullptr;  // checked when given
    std::size_t rank = 0;               // where it must be listed at the latest
};

void expectListed(const Gazetteer& gazetteer, const std::vector<Expected>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto places = gazetteer.complete(c.query, 10);
        EXPECT_LE(rankOf(places, c.name, c.country, c.subdivision), c.rank) << describe(places);
    }
}

TEST(PlaceSearchTest, APlacesOwnNameComesBeforeOtherPlacesOldOrForeignNames) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    expectListed(*gazetteer, {
                                 {"Islamabad", "Islamabad", "PK"},
                                 {"Bridgetown", "Bridgetown", "BB"},
                                 {"Moroni", "Moroni", "KM"},
                                 {"Adamstown", "Adamstown", "AU"},
                                 {"Abadan", "Abadan", "IR"},        // not Ibadan, Nigeria
                                 {"Parma", "Parma", "IT"},          // not Perm, Russia
                                 {"Puno", "Puno", "PE"},            // not Pune, India
                                 {"Dili", "Dili", "TL"},            // not Delhi, India
                                 {"Frisco", "Frisco", "US"},        // not San Francisco
                                 {"Manhattan", "Manhattan", "US"},  // not New York City
                                 // what already worked stays found
                                 {"Munchen", "Munich", "DE"},
                                 {"Zurich", "Zürich", "CH"},
                                 {"Koln", "Köln", "DE"},
                                 {"new yo", "New York City", "US"},
                                 {"san fran", "San Francisco", "US"},
                                 // a place called so itself comes first; the bigger one next
                                 {"Moskva", "Moscow", "RU", nullptr, 1},
                                 {"St. Petersburg", "Saint Petersburg", "RU", nullptr, 1},
                             });

    // The row says why a place matched by another name.
    const auto islamabad = gazetteer->complete("Islamabad", 10);
    const auto chittagong = rankOf(islamabad, "Chittagong", "BD");
    ASSERT_NE(chittagong, kNotListed) << describe(islamabad);
    EXPECT_EQ(islamabad[chittagong].searchSubtitle(), "Bangladesh \u2014 also Islamabad");
    EXPECT_EQ(islamabad.front().searchSubtitle(), "Pakistan");
}

// How a listed place matched `query`, judged from the outside: 0 own name equal, 1 another name
// equal, 2 own name starting so, 3 another name starting so, 4 anything else.
int matchClass(const GazetteerPlace& place, const std::string& query) {
    const std::string key = detail::foldedKey(query);
    const std::string name = detail::foldedKey(place.matchedName.value_or(place.name));
    const int other = place.matchedName ? 1 : 0;
    if (name == key) return other;
    if (name.starts_with(key)) return 2 + other;
    return 4;
}

TEST(PlaceSearchTest, ClassesComeInOrderAndPopulationOrdersEachClass) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    for (const char* query : {"Islamabad", "Bridge", "Paris", "Mosk", "Moskva", "san", "york",
                              "Springfield", "Portland", "Alexandria", "Valencia", "Bad"}) {
        SCOPED_TRACE(query);
        const auto places = gazetteer->complete(query, 25);
        ASSERT_FALSE(places.empty());
        for (std::size_t i = 1; i < places.size(); ++i) {
            const int before = matchClass(places[i - 1], query);
            const int now = matchClass(places[i], query);
            EXPECT_LE(before, now) << i << describe(places);
            if (before == now && now < 4) {
                EXPECT_GE(places[i - 1].population, places[i].population) << i << describe(places);
            }
        }
    }
    // An own name starting with the query beats a bigger city's other name starting so.
    const auto mosk = gazetteer->complete("Mosk", 25);
    EXPECT_EQ(matchClass(mosk.front(), "Mosk"), 2) << describe(mosk);
    EXPECT_NE(rankOf(mosk, "Moscow", "RU"), kNotListed) << describe(mosk);
}

TEST(PlaceSearchTest, ARegionOrCountryAfterThePlaceNarrowsIt) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    expectListed(*gazetteer, {
                                 {"Paris, Texas", "Paris", "US", "Texas"},
                                 {"Paris Texas", "Paris", "US", "Texas"},
                                 {"paris tx", "Paris", "US", "Texas"},
                                 {"Springfield, IL", "Springfield", "US", "Illinois"},
                                 {"Springfield Illinois", "Springfield", "US", "Illinois"},
                                 {"Berlin Germany", "Berlin", "DE"},
                                 {"Berlin, Deutschland", "Berlin", "DE"},  // the country's own name
                                 {"Cambridge, UK", "Cambridge", "GB"},
                                 {"Cambridge GB", "Cambridge", "GB"},
                                 {"Cambridge, United Kingdom", "Cambridge", "GB"},
                                 {"Cambridge, MA", "Cambridge", "US", "Massachusetts"},
                                 {"London, Ontario", "London", "CA"},  // a Canadian province
                                 {"London ON", "London", "CA"},
                                 {"Victoria, BC", "Victoria", "CA"},
                                 {"Munich, Bavaria", "Munich", "DE"},  // a German Land, in English
                                 {"Frankfurt, Brandenburg", "Frankfurt (Oder)", "DE"},
                                 {"Wien Österreich", "Vienna", "AT"},
                                 {"Perth, Scotland", "Perth", "GB", "Scotland"},
                                 {"Perth Australia", "Perth", "AU"},
                                 {"Newcastle, NSW", "Newcastle", "AU"},
                                 {"Cordoba Spain", "Córdoba", "ES"},
                                 {"Córdoba, Argentina", "Córdoba", "AR"},
                                 {"Valencia, Venezuela", "Valencia", "VE"},
                                 {"San Jose, CA", "San Jose", "US", "California"},
                                 {"San José Costa Rica", "San José", "CR"},
                                 {"Alexandria, Egypt", "Alexandria", "EG"},
                                 {"Alexandria VA", "Alexandria", "US", "Virginia"},
                                 {"Hamilton, New Zealand", "Hamilton", "NZ"},
                                 {"Kyoto Japan", "Kyoto", "JP"},
                                 {"Portland, Maine", "Portland", "US", "Maine"},
                                 {"Springfield, Missouri, USA", "Springfield", "US", "Missouri"},
                             });

    // The narrowed places come first; the others called so follow.
    const auto cambridge = gazetteer->complete("Cambridge, UK", 10);
    EXPECT_LT(rankOf(cambridge, "Cambridge", "GB"), rankOf(cambridge, "Cambridge", "US"))
        << describe(cambridge);
    EXPECT_NE(rankOf(cambridge, "Cambridge", "US"), kNotListed) << describe(cambridge);

    // What is no region is part of the name, and a name that is itself whole wins.
    expectListed(*gazetteer, {
                                 {"Port of Spain", "Port of Spain", "TT"},
                                 {"Mexico City", "Mexico City", "MX"},
                                 {"Paris, Nowhere", "Paris", "FR"},
                             });
}

TEST(PlaceSearchTest, NamesInTheirOwnScriptsFindThePlace) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    expectListed(*gazetteer, {
                                 {"東京", "Tokyo", "JP"},
                                 {"北京", "Beijing", "CN"},
                                 {"서울", "Seoul", "KR"},
                                 {"Москва", "Moscow", "RU"},
                                 {"МОСКВА", "Moscow", "RU"},  // case folds in every script
                                 {"Санкт-Петербург", "Saint Petersburg", "RU"},
                                 {"القاهرة", "Cairo", "EG"},
                                 {"Αθήνα", "Athens", "GR"},
                                 {"αθηνα", "Athens", "GR"},  // Greek accents do not count
                                 {"ירושלים", "Jerusalem", "IL"},
                                 {"दिल्ली", "Delhi", "IN"},
                                 {"กรุงเทพ", "Bangkok", "TH"},
                             });
    const auto tokyo = gazetteer->complete("東京", 3);
    ASSERT_FALSE(tokyo.empty());
    EXPECT_EQ(tokyo.front().searchSubtitle(), "Japan \u2014 also 東京");
}

TEST(PlaceSearchTest, OneTypoInALongerNameStillFindsIt) {
    const auto gazetteer = installed();
    ASSERT_TRUE(gazetteer);
    expectListed(*gazetteer, {
                                 {"Amsterdm", "Amsterdam", "NL"},  // a letter left out
                                 {"Barcelna", "Barcelona", "ES"},
                                 {"Lisbonn", "Lisbon", "PT"},  // one too many
                                 {"Vancuver", "Vancouver", "CA"},
                                 {"Marseile", "Marseille", "FR"},
                                 {"Amsetrdam", "Amsterdam", "NL"},  // two letters swapped
                                 {"Barcleona", "Barcelona", "ES"},
                                 {"Edimburgh", "Edinburgh", "GB"},  // one letter wrong
                                 {"Stockhilm", "Stockholm", "SE"},
                                 {"Pqris", "Paris", "FR"},
                                 {"Amsterdm, Netherlands", "Amsterdam", "NL"},
                             });
    // Short queries would find too much; what matched without a typo never makes room for one.
    for (const char* query : {"Romw", "Pqri", "Amstrdm"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(gazetteer->complete(query, 10).empty())
            << describe(gazetteer->complete(query, 10));
    }
    const auto parus = gazetteer->complete("Parus", 10);
    ASSERT_FALSE(parus.empty());
    for (const auto& place : parus) EXPECT_NE(place.name, "Paris") << describe(parus);
}

struct FoldCase {
    const char* name;
    const char* folded;
};

TEST(NameKeyTest, FoldsCaseAndAlphabeticAccentsButKeepsOtherScriptsWhole) {
    const FoldCase cases[] = {
        {"Saint-Étienne", "saint etienne"},
        {"ZÜRICH", "zurich"},
        {"Αθήνα", "αθηνα"},
        {"МОСКВА", "москва"},
        {"Ёлкино", "елкино"},
        {"ｔｏｋｙｏ", "tokyo"},  // full-width letters
        {"東京都", "東京都"},
        {"서울", "서울"},      // Hangul syllables come back whole
        {"ドイツ", "ドイツ"},  // so does kana with its voicing mark
        {"दिल्ली", "दिल्ली"},    // Devanagari vowel signs are part of the word
        {"กรุงเทพ", "กรุงเทพ"},
        {"  -- ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::foldedWords(c.name), c.folded);
    }
}

struct EditCase {
    const char* a;
    const char* b;
    bool near;
};

TEST(NameKeyTest, TellsNamesOneEditApart) {
    const EditCase cases[] = {
        {"amsterdam", "amsterdam", true},
        {"amsterdam", "amsterdm", true},
        {"amsterdm", "amsterdam", true},
        {"amsterdam", "amsetrdam", true},
        {"amsterdam", "amsterdan", true},
        {"amsterdam", "xamsterdam", true},
        {"amsterdam", "amsterdamx", true},
        {"amsterdam", "amsetdram", false},
        {"amsterdam", "amstrdm", false},
        {"amsterdam", "bmsterdan", false},
        {"köln", "koln", true},
        {"東京", "東京都", true},
        {"ab", "ba", true},
        {"abc", "cba", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(detail::withinOneEdit(detail::codePoints(c.a), detail::codePoints(c.b)), c.near);
    }
}

}  // namespace
}  // namespace kit::maps
