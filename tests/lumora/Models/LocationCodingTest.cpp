/*
 * Checks the JSON form of Location and Address. Locations are written with latitude then longitude
 * and must decode to the same bits. Addresses write only their present fields, and decoding
 * rejects wrong shapes with a non-empty error text. Tests go through dumped text, as the stored
 * history does, and use ordered_json so that key order can be asserted.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lumora/Models/LocationCoding.h"

namespace {

using nlohmann::ordered_json;
using std::nullopt;

// Decodes from text, as the persisted history is read back.
std::optional<Location> decodeLocation(const char* text, std::string* error = nullptr) {
    return locationFromJson(ordered_json::parse(text), error);
}

std::optional<Address> decodeAddress(const char* text, std::string* error = nullptr) {
    return addressFromJson(ordered_json::parse(text), error);
}

// Comparing bit patterns rather than values means negative zero, the smallest subnormal and the
// largest double only pass if they return exactly, not merely equal.
TEST(LocationCoding, LocationSurvivesTheTextFormBitForBit) {
    const std::vector<double> values = {
        48.85837,
        -151.2152967,
        0.1,
        -0.0,
        std::nextafter(1.0, 2.0),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::min(),
        1e21,
        123456789012345678.0,
    };
    for (const double value : values) {
        const Location location{value, -value};
        const auto text = toJson(location).dump();
        const auto decoded = locationFromJson(ordered_json::parse(text));
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(decoded->latitude),
                  std::bit_cast<std::uint64_t>(value))
            << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(decoded->longitude),
                  std::bit_cast<std::uint64_t>(-value))
            << text;
    }
    // Key order is latitude then longitude, and 48.85837 is written as typed.
    EXPECT_EQ(toJson(Location{48.85837, 2.5}).dump(), R"({"latitude":48.85837,"longitude":2.5})");
}

TEST(LocationCoding, LocationNeedsBothNumbersAndIgnoresOtherKeys) {
    // Integers and exponent forms count as numbers: -2 decodes to -2.0 and 3e2 to 300. Key order
    // and extra keys do not matter.
    EXPECT_EQ(decodeLocation(R"({"latitude": 1.5, "longitude": -2, "name": "x"})"),
              (Location{1.5, -2.0}));
    EXPECT_EQ(decodeLocation(R"({"longitude": 3e2, "latitude": 4})"), (Location{4.0, 300.0}));

    const std::vector<std::string> invalid = {
        R"({"latitude": 1.5})",
        R"({"longitude": 1.5})",
        R"({})",
        R"({"latitude": "1.5", "longitude": 2})",
        R"({"latitude": 1.5, "longitude": null})",
        R"({"latitude": true, "longitude": 2})",
        R"({"latitude": [1], "longitude": 2})",
        R"([1.5, 2])",
        R"(null)",
        // A non-finite value is written as null and so does not come back.
        toJson(Location{std::nan(""), 0}).dump(),
    };
    for (const auto& text : invalid) {
        std::string error;
        EXPECT_EQ(decodeLocation(text.c_str(), &error), nullopt) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(LocationCoding, AddressWritesPresentFieldsOnlyInDeclarationOrder) {
    EXPECT_EQ(toJson(Address{nullopt, "France", nullopt, nullopt, nullopt}).dump(),
              R"({"country":"France"})");
    EXPECT_EQ(toJson(Address{}).dump(), "{}");
    // An empty street2 is written as an empty string, unlike an absent field, which is left out.
    EXPECT_EQ(toJson(Address{"Paris", "France", "Rue Cler", "", "75007"}).dump(),
              R"({"city":"Paris","country":"France","street1":"Rue Cler","street2":"",)"
              R"("postalCode":"75007"})");

    const std::vector<Address> addresses = {
        {}, {"Paris", "France", "Rue Cler", "", "75007"}, {"", nullopt, nullopt, "12", nullopt}};
    for (const auto& address : addresses) {
        EXPECT_EQ(addressFromJson(ordered_json::parse(toJson(address).dump())), address);
    }
}

TEST(LocationCoding, AddressKeysAreOptionalButMustHoldTexts) {
    EXPECT_EQ(decodeAddress("{}"), Address{});
    // A null counts as absent, and an unknown key is skipped even when it is not a text. Only the
    // five known keys must hold strings.
    EXPECT_EQ(decodeAddress(R"({"postalCode": "75007", "city": null, "region": 5})"),
              (Address{nullopt, nullopt, nullopt, nullopt, "75007"}));

    // A known key of the wrong type, or a top-level string or array, fails the whole address.
    for (const char* text : {R"({"city": 5})", R"({"street2": ["12"]})", R"({"country": false})",
                             R"("Paris")", R"([])"}) {
        std::string error;
        EXPECT_EQ(decodeAddress(text, &error), nullopt) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
