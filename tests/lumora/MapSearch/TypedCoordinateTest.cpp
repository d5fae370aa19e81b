/*
 * Table-driven checks of typedCoordinate, which turns typed text into a latitude and longitude or
 * nothing. Per the cases, text splits on commas first and on whitespace when that does not give
 * two numbers, non-numeric or empty pieces are skipped, exactly two numbers are needed, and they
 * must lie within ±90 and ±180. The same table runs again under a comma-decimal locale to show
 * that parsing ignores the locale.
 */
#include <gtest/gtest.h>

#include <optional>

#include "lumora/Models/Location.h"
#include "lumora/Scenes/Location/Map/MapSearch/TypedCoordinate.h"
#include "support/CommaDecimalLocale.h"

namespace {

using kit::maps::Coordinate;

struct Case {
    const char* typed;
    std::optional<Coordinate> expected;
};

const Case kCases[] = {
    {"48.8584, 2.2945", Coordinate{48.8584, 2.2945}},
    {"48.8584,2.2945", Coordinate{48.8584, 2.2945}},
    // The comma split gives one piece that is no number; the space split gives two.
    {"48.8584 2.2945", Coordinate{48.8584, 2.2945}},
    {"-33.8679 151.2153", Coordinate{-33.8679, 151.2153}},
    // A decimal comma acts as the separator.
    {"48,85", Coordinate{48, 85}},
    // A piece that is no number is skipped, not rejected.
    {"48.85 x 2.29", Coordinate{48.85, 2.29}},
    {"91, 10", std::nullopt},
    {"10, 200", std::nullopt},
    {"1, 2, 3", std::nullopt},
    {"48° 51′ N", std::nullopt},
    {"+48.5,\t-2.25", Coordinate{48.5, -2.25}},
    {"90, -180", Coordinate{90, -180}},
    {"1e1, 2E1", Coordinate{10, 20}},
    {"48,,2", Coordinate{48, 2}},
    {"nan, 5", std::nullopt},
    {"Paris", std::nullopt},
    {"48.8584", std::nullopt},
};

// A failed ASSERT_EQ returns from this helper, so the loop stops at the first case whose presence
// of a result is wrong.
void expectEveryCase() {
    for (const auto& c : kCases) {
        const auto parsed = typedCoordinate(c.typed);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.typed << '"';
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected) << '"' << c.typed << '"';
        }
    }
}

TEST(TypedCoordinate, CommaFirstThenSpaceAndOnlyTwoNumbersInRange) {
    expectEveryCase();
}

TEST(TypedCoordinate, APointIsTheDecimalSeparatorWhateverTheLocale) {
    CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active());
    expectEveryCase();
    // The coordinate text must also use a decimal point under the comma locale.
    EXPECT_EQ(Location::fromCoordinate(*typedCoordinate("-33.8568, 151.2153")).coordinateText(),
              "lat. -33.8568 lon. 151.2153");
}

}  // namespace
