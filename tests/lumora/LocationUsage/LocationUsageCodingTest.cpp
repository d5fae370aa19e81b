/*
 * Checks the JSON coding of location usages in both directions. encodeLocationUsages writes each
 * entry's keys in one fixed order, leaves the address key out when there is no address, and writes
 * doubles precisely enough to read them back equal. decodeLocationUsages ignores unknown keys but
 * fails, with an error text, when any required key is missing or has the wrong type. A NaN or
 * infinite value gives no encoding at all, while an empty list still encodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumora/Platform/LocationUsage/LocationUsage.h"

namespace {

// Builds the byte vector that the coding functions take and return from plain text.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(LocationUsageCodingTest, EncodesKeysInOrderAndReadsBackBitForBit) {
    // std::nextafter moves the longitude one bit past the literal, so the exact comparison after
    // decoding fails unless every bit of the double was written out. The second entry has no
    // address and sits at the latitude and longitude limits.
    const std::vector<LocationUsage> usages = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e",
         {48.858370000000001, std::nextafter(2.2944810000000002, 3.0)},
         Address("Paris", "France", std::nullopt, std::nullopt, "75007"),
         1700000000.123456,
         true},
        {"7c9e6679-7425-40de-944b-e07fc1f90ae7", {-90, 180}, std::nullopt, 0.0, false},
    };
    const auto data = encodeLocationUsages(usages);
    ASSERT_TRUE(data.has_value());
    // ordered_json keeps the keys in the order they appear in the text, so the key list below
    // reflects the order the encoder wrote them.
    const auto json = nlohmann::ordered_json::parse(data->begin(), data->end());
    std::vector<std::string> keys;
    for (const auto& item : json[0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "location", "address", "lastUsedTimestamp",
                                              "isFavorite"}));
    // An empty optional address produces no key at all, not a null value.
    EXPECT_FALSE(json[1].contains("address"));
    EXPECT_EQ(decodeLocationUsages(*data), usages);
}

TEST(LocationUsageCodingTest, DecodingNeedsEveryKeyButTheAddress) {
    const std::string location = R"("location":{"latitude":1,"longitude":2})";
    struct Case {
        std::string entry;
        bool decodes;
    };
    // The first entry carries an extra "x" key and still decodes. Each of the others drops or
    // mistypes exactly one field: isFavorite, lastUsedTimestamp, id, location, longitude, the
    // city's type, or the isFavorite type.
    const Case cases[] = {
        {R"({"id":"a",)" + location + R"(,"lastUsedTimestamp":1,"isFavorite":false,"x":1})", true},
        {R"({"id":"a",)" + location + R"(,"lastUsedTimestamp":1})", false},
        {R"({"id":"a",)" + location + R"(,"isFavorite":false})", false},
        {R"({)" + location + R"(,"lastUsedTimestamp":1,"isFavorite":false})", false},
        {R"({"id":"a","lastUsedTimestamp":1,"isFavorite":false})", false},
        {R"({"id":"a","location":{"latitude":1},"lastUsedTimestamp":1,"isFavorite":false})", false},
        {R"({"id":"a",)" + location + R"(,"address":{"city":7},"lastUsedTimestamp":1,)" +
             R"("isFavorite":false})",
         false},
        {R"({"id":"a",)" + location + R"(,"lastUsedTimestamp":1,"isFavorite":"no"})", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto decoded = decodeLocationUsages(bytes("[" + c.entry + "]"), &error);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.entry;
        // The error text is filled exactly when decoding fails, and it stays empty on success.
        EXPECT_EQ(error.empty(), c.decodes) << c.entry;
    }
}

TEST(LocationUsageCodingTest, AValueWithoutAJsonNumberHasNoEncoding) {
    LocationUsage usage{"a", {1, 2}, std::nullopt, 1.0, false};
    // Both values are tried in the location and in the timestamp, because JSON has no number form
    // for either.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto broken = usage;
        broken.location.longitude = bad;
        EXPECT_FALSE(encodeLocationUsages({broken}).has_value());
        broken = usage;
        broken.lastUsedTimestamp = bad;
        EXPECT_FALSE(encodeLocationUsages({broken}).has_value());
    }
    // An empty list is not a failure: it encodes to an empty JSON array.
    EXPECT_EQ(encodeLocationUsages({}), bytes("[]"));
}

}  // namespace
