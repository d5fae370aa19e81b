/*
 * Checks Address: how displayLines folds its five optional texts into up to three lines, how an
 * Address is built from a map placemark, and that equality and hashing separate every field and
 * tell an absent text from an empty one. Each test is table-driven, and the case name or index is
 * streamed into failure messages.
 */
#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "kit/maps/Placemark.h"
#include "lumora/Models/Address.h"

namespace {

using std::nullopt;

// City and country share the first line, street and house number the second, and the postal code
// fills the third. Two present texts are joined with ", ", so an empty city before France gives ",
// France". A line made of one empty text is dropped, yet an empty postal code is kept. With no
// lines at all the result is nullopt.
TEST(Address, DisplayLinesSkipAbsentValuesButKeepEmptyTexts) {
    struct Case {
        const char* name;
        Address address;
        std::optional<AddressLines> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, nullopt},
        {"postal code only",
         {nullopt, nullopt, nullopt, nullopt, "75007"},
         AddressLines{nullopt, nullopt, "75007"}},
        {"street and number",
         {nullopt, nullopt, "Rue Cler", "12", nullopt},
         AddressLines{nullopt, "Rue Cler, 12", nullopt}},
        {"everything",
         {"Paris", "France", "Rue Cler", "12", "75007"},
         AddressLines{"Paris, France", "Rue Cler, 12", "75007"}},
        {"country only",
         {nullopt, "France", nullopt, nullopt, nullopt},
         AddressLines{"France", nullopt, nullopt}},
        {"house number only",
         {nullopt, nullopt, nullopt, "12", nullopt},
         AddressLines{nullopt, "12", nullopt}},
        {"empty city before a country",
         {"", "France", nullopt, nullopt, nullopt},
         AddressLines{", France", nullopt, nullopt}},
        {"two empty texts join to the separator",
         {"", "", nullopt, nullopt, nullopt},
         AddressLines{", ", nullopt, nullopt}},
        {"a lone empty text is no line", {"", nullopt, "", nullopt, nullopt}, nullopt},
        {"an empty postal code is kept",
         {nullopt, nullopt, nullopt, nullopt, ""},
         AddressLines{nullopt, nullopt, ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.address.displayLines(), c.expected) << c.name;
    }
}

// Only locality, thoroughfare and subThoroughfare carry over. The country stays absent even though
// an ISO code is given, and the name, administrative area and coordinate are not used.
TEST(Address, FilledFromPlacemarkWithoutInventingFields) {
    kit::maps::Placemark placemark;
    placemark.name = "Eiffel Tower";
    placemark.locality = "Paris";
    placemark.thoroughfare = "Avenue Gustave Eiffel";
    placemark.subThoroughfare = "5";
    placemark.administrativeArea = "Île-de-France";
    placemark.isoCountryCode = "FR";
    placemark.coordinate = kit::maps::Coordinate{48.8584, 2.2945};

    const Address address(placemark);
    EXPECT_EQ(address, (Address{"Paris", nullopt, "Avenue Gustave Eiffel", "5", nullopt}));

    EXPECT_EQ(Address(kit::maps::Placemark{}), Address{});
}

TEST(Address, EqualityAndHashTellAbsentFromEmptyAndFieldsApart) {
    const std::vector<Address> distinct = {
        {},
        {"", nullopt, nullopt, nullopt, nullopt},
        {"a", nullopt, nullopt, nullopt, nullopt},
        {nullopt, "a", nullopt, nullopt, nullopt},
        {nullopt, nullopt, "a", nullopt, nullopt},
        {nullopt, nullopt, nullopt, "a", nullopt},
        {nullopt, nullopt, nullopt, nullopt, "a"},
        {"a", "b", nullopt, nullopt, nullopt},
        {"b", "a", nullopt, nullopt, nullopt},
    };
    // All nine hashes must differ, so a hash change that merely collides on these values also
    // fails here.
    std::unordered_set<std::size_t> hashes;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
        hashes.insert(std::hash<Address>{}(distinct[i]));
    }
    EXPECT_EQ(hashes.size(), distinct.size());

    const Address copy = distinct[7];
    EXPECT_EQ(std::hash<Address>{}(copy), std::hash<Address>{}(distinct[7]));
}

}  // namespace
