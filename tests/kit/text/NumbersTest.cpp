/*
 * Tests locale-independent number text: fixed, shortest and signedFixed write doubles with a
 * point, and parseDouble reads such text back. The suite is parameterised on a bool; when it is
 * true, SetUp installs a decimal-comma locale and first proves that snprintf really writes "0,5"
 * under it, so a passing run shows the functions are not steered by the C locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "kit/text/Numbers.h"
#include "support/CommaDecimalLocale.h"

namespace kit::text {
namespace {

// Every case runs in the C locale and again under a decimal comma: the answers are the same.
class NumbersTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The C-locale run installs nothing.
        if (!GetParam()) return;
        locale_.emplace();
        ASSERT_TRUE(locale_->active()) << "the test locale de_DE.UTF-8 could not be built";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5") << "the C library does not write a decimal comma";
    }
    // Resetting the optional destroys the locale object before the next test begins.
    void TearDown() override { locale_.reset(); }

    std::optional<CommaDecimalLocale> locale_;
};

TEST_P(NumbersTest, WritesAPointAndTheAskedDigits) {
    struct Case {
        std::string written;
        std::string expected;
    };
    // As the cases show, signedFixed always writes a sign, zero-pads the integer part to the given
    // width, 2 giving "+05.50000000" and 3 giving "-002.29448130", then writes the given count of
    // decimals. Negative zero keeps its minus sign in fixed and signedFixed, and shortest drops a
    // fraction that is zero, so 25 becomes "25".
    const Case cases[] = {
        {fixed(48.8583701, 4), "48.8584"},
        {fixed(-151.2153, 4), "-151.2153"},
        {fixed(2, 4), "2.0000"},
        {fixed(-0.0, 4), "-0.0000"},
        {fixed(1e6, 1), "1000000.0"},
        {shortest(48.8583701), "48.8583701"},
        {shortest(-0.1), "-0.1"},
        {shortest(25), "25"},
        {signedFixed(48.8583701, 2, 8), "+48.85837010"},
        {signedFixed(-2.2944813, 3, 8), "-002.29448130"},
        {signedFixed(5.5, 2, 8), "+05.50000000"},
        {signedFixed(-180, 3, 8), "-180.00000000"},
        {signedFixed(0, 3, 2), "+000.00"},
        {signedFixed(-0.0, 2, 1), "-00.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
    // A double read back from its shortest text is the same double.
    const double value = std::nextafter(48.8583701, 90.0);
    EXPECT_EQ(parseDouble(shortest(value)), value);
}

TEST_P(NumbersTest, ReadsOnlyAWholeNumberWithAPoint) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // A leading sign, leading zeros and an exponent are accepted; a comma, spaces on either side,
    // a trailing letter, empty or sign-only text, two signs, and 1e999, which overflows a double,
    // are all refused.
    const Case cases[] = {
        {"48.8583701", 48.8583701}, {"+048.85", 48.85},
        {"-002.5", -2.5},           {"25", 25.0},
        {"1.5e3", 1500.0},          {"48,85", std::nullopt},
        {"48.85N", std::nullopt},   {" 48.85", std::nullopt},
        {"48.85 ", std::nullopt},   {"", std::nullopt},
        {"+", std::nullopt},        {"+-1", std::nullopt},
        {"--1", std::nullopt},      {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << '"' << c.text << '"';
}

// The naming lambda labels the two runs "C" and "DecimalComma" in test output.
INSTANTIATE_TEST_SUITE_P(Locales, NumbersTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "DecimalComma" : "C");
                         });

}  // namespace
}  // namespace kit::text
