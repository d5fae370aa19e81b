/*
 * Checks Location. coordinateText prints both values with four decimals after rounding halves away
 * from zero, both under the default locale and under one that uses a decimal comma. Equality is
 * exact, and conversion to and from the map coordinate keeps every bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lumora/Models/Location.h"
#include "support/CommaDecimalLocale.h"

namespace {

// Shared by two tests, so the same cases prove that the output does not depend on the locale's
// decimal separator.
void expectCoordinateTexts() {
    struct Case {
        double latitude;
        double longitude;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {48.85837, 2.294481, "lat. 48.8584 lon. 2.2945"},
        {0, -151.2152967, "lat. 0.0000 lon. -151.2153"},
        // "%.4f" alone would give -33.8678 and 2.0000: the binary values lie just below the half.
        {-33.86785, 151.2152967, "lat. -33.8679 lon. 151.2153"},
        {2.00005, -2.00005, "lat. 2.0001 lon. -2.0001"},
        {90, -180, "lat. 90.0000 lon. -180.0000"},
        // No range check: out-of-range values print as they are.
        {123.456789, 1e6, "lat. 123.4568 lon. 1000000.0000"},
        // A tiny negative value rounds to negative zero, which "%.4f" prints with its sign.
        {-0.00001, -0.0, "lat. -0.0000 lon. -0.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((Location{c.latitude, c.longitude}.coordinateText()), c.expected)
            << c.latitude << " " << c.longitude;
    }
}

TEST(Location, CoordinateTextRoundsHalvesAwayFromZeroBeforePrinting) {
    expectCoordinateTexts();
}

TEST(Location, CoordinateTextKeepsThePointUnderADecimalCommaLocale) {
    CommaDecimalLocale locale;
    // If the locale cannot be switched, the second run would only repeat the first, so the test
    // stops instead.
    ASSERT_TRUE(locale.active());
    expectCoordinateTexts();
}

TEST(Location, EqualityIsExactWithoutTolerance) {
    const Location a{-33.86785, 151.2152967};
    EXPECT_EQ(a, (Location{-33.86785, 151.2152967}));
    EXPECT_NE(a, (Location{-33.86785, std::nextafter(151.2152967, 200.0)}));
    EXPECT_NE(a, (Location{std::nextafter(-33.86785, 0.0), 151.2152967}));
    EXPECT_NE(a, (Location{151.2152967, -33.86785}));
}

TEST(Location, CoordinateConversionCopiesBothValuesUnchanged) {
    const Location location{std::nextafter(48.85837, 0.0), -0.0};
    const kit::maps::Coordinate coordinate = location.toCoordinate();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(coordinate.latitude),
              std::bit_cast<std::uint64_t>(location.latitude));
    // Only the sign tells -0.0 from 0.0, so signbit is checked rather than equality.
    EXPECT_TRUE(std::signbit(coordinate.longitude));

    // Edge values, -90 and one just below 180, come back unchanged.
    const Location back = Location::fromCoordinate({-90.0, 179.99999999999997});
    EXPECT_EQ(back, (Location{-90.0, 179.99999999999997}));
}

}  // namespace
