// The photo commands' reading of dates, numbers and options, case by case.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "photos/Arguments.h"

namespace {

using std::chrono::system_clock;

// timegm reads the fields as UTC whatever TZ says, so the expected instants stay fixed while the
// fixture changes the zone.
system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return system_clock::from_time_t(::timegm(&fields));
}

class ArgumentsTest : public ::testing::Test {
protected:
    // Berlin: +01:00 in winter, +02:00 in summer, and an hour that does not exist in March.
    void SetUp() override {
        // The old value is copied before setenv, which may reuse the memory getenv pointed at;
        // hadZone_ tells an unset TZ from an empty one.
        const char* old = std::getenv("TZ");
        if (old) saved_ = old;
        hadZone_ = old != nullptr;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    // tzset() makes the C library read TZ again, so later tests get back the zone the process had.
    void TearDown() override {
        if (hadZone_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

TEST_F(ArgumentsTest, ReadsIsoDateTimesWithAndWithoutOffset) {
    using namespace std::chrono_literals;
    struct Case {
        const char* text;
        system_clock::time_point instant;
    };
    // 12:00 at -0330 is 15:30 UTC, and at +05 it is 07:00 UTC. Without an offset, Berlin applies:
    // 12:00 on 1 July is 10:00 UTC. 01:30 on 27 October comes before summer time ends that night,
    // so it is still +02:00, which gives 23:30 UTC on the 26th.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", utc(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T12:00:00+02:00", utc(2024, 5, 1, 10, 0, 0)},
        {"2024-05-01T12:00:00-0330", utc(2024, 5, 1, 15, 30, 0)},
        {"2024-05-01T12:00:00+05", utc(2024, 5, 1, 7, 0, 0)},
        {"2024-05-01 12:00Z", utc(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T12:00:00.250Z", utc(2024, 5, 1, 12, 0, 0) + 250ms},
        {"2024-05-01T12:00:00,5+00:00", utc(2024, 5, 1, 12, 0, 0) + 500ms},
        {"2024-02-29T23:59:59Z", utc(2024, 2, 29, 23, 59, 59)},
        // No offset: the zone's rule on that date.
        {"2024-07-01T12:00:00", utc(2024, 7, 1, 10, 0, 0)},
        {"2024-01-15T12:00:00", utc(2024, 1, 15, 11, 0, 0)},
        {"2024-10-27T01:30:00", utc(2024, 10, 26, 23, 30, 0)},
    };
    for (const Case& c : cases) {
        // Any failure names the text, and ASSERT_TRUE stops at the first unparsed case before
        // *parsed is read.
        SCOPED_TRACE(c.text);
        const auto parsed = cli::parseDateTime(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.instant);
    }
}

TEST_F(ArgumentsTest, RefusesWhatIsNotAnIsoDateTime) {
    // Rejected inputs include: a date without time or minutes, slashes, one-digit fields,
    // impossible dates, hour 24, minute or second 60, a bare trailing dot, offsets out of range,
    // cut short or set off by a space, trailing text, and words or plain numbers.
    for (const char* text :
         {"", "2024-05-01", "2024-05-01T12", "2024/05/01 12:00", "2024-5-1T12:00",
          "2024-13-01T00:00", "2023-02-29T00:00", "2024-04-31T00:00", "2024-05-01T24:00",
          "2024-05-01T12:60", "2024-05-01T12:00:60", "2024-05-01T12:00:00.",
          "2024-05-01T12:00:00+1900", "2024-05-01T12:00:00+02:", "2024-05-01T12:00:00 +02:00",
          "2024-05-01T12:00:00Zulu", "yesterday", "1714564800"}) {
        EXPECT_FALSE(cli::parseDateTime(text).has_value()) << text;
    }
}

TEST_F(ArgumentsTest, WritesDatesInTheLocalZoneWithItsOffset) {
    using namespace std::chrono_literals;
    // 10:00 UTC on 1 July is 12:00 in Berlin at +02:00. In January the offset is +01:00, 40 ms is
    // written as .040, and whole seconds get no fraction.
    EXPECT_EQ(cli::formatDateTime(utc(2024, 7, 1, 10, 0, 0)), "2024-07-01T12:00:00+02:00");
    EXPECT_EQ(cli::formatDateTime(utc(2024, 1, 15, 11, 0, 5)), "2024-01-15T12:00:05+01:00");
    EXPECT_EQ(cli::formatDateTime(utc(2024, 1, 15, 11, 0, 5) + 40ms),
              "2024-01-15T12:00:05.040+01:00");
    ::setenv("TZ", "America/St_Johns", 1);
    ::tzset();
    // TearDown restores the zone changed here; 15:30 UTC is 12:00 at -03:30.
    EXPECT_EQ(cli::formatDateTime(utc(2024, 1, 15, 15, 30, 0)), "2024-01-15T12:00:00-03:30");
    // What is written reads back as the same instant.
    const auto instant = utc(2023, 11, 5, 4, 3, 2) + 7ms;
    EXPECT_EQ(cli::parseDateTime(cli::formatDateTime(instant)), instant);
}

TEST(ArgumentsNumbers, ReadsFiniteDecimalNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"48.8566", 48.8566},
        {"-33.5", -33.5},
        {"+12", 12.0},
        {"1e1", 10.0},
        {"0", 0.0},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"0x10", std::nullopt},
        {"++1", std::nullopt},
    };
    // A sign, an exponent and zero are read; empty text, nan, inf, trailing letters, a decimal
    // comma, leading space, hex and a doubled sign give nullopt.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(cli::parseNumber(text), expected) << text;
    }
    // Exact equality means formatNumber must write enough digits for values such as 1e-7 to read
    // back unchanged.
    for (double value : {48.8566, -0.1, 1e-7, 151.2153, 90.0}) {
        EXPECT_EQ(cli::parseNumber(cli::formatNumber(value)), value);
    }
}

TEST(ArgumentsOptions, SplitsOptionsValuesAndOperands) {
    // The flag says whether the option takes a value: --lat and --lon need one, --json takes none.
    constexpr cli::OptionSpec options[] = {{"--lat", true}, {"--lon", true}, {"--json", false}};
    struct Case {
        std::vector<const char*> argv;
        std::string error;
        std::vector<std::string> operands;
    };
    // A value may be the next argument even when it starts with a dash, or follow =. After --,
    // later words and a lone - are operands. Operands are still collected when an error is
    // reported.
    const Case cases[] = {
        {{"--lat", "-33.5", "--lon=151", "a.jpg", "b.jpg"}, "", {"a.jpg", "b.jpg"}},
        {{"a.jpg", "--json", "--", "--lat", "-"}, "", {"a.jpg", "--lat", "-"}},
        {{"--latitude", "1", "a.jpg"}, "unknown option --latitude", {"1", "a.jpg"}},
        {{"a.jpg", "--lat"}, "--lat needs a value", {"a.jpg"}},
        {{"--json=1"}, "--json takes no value", {}},
        {{"-x", "a.jpg"}, "unknown option -x", {"a.jpg"}},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        const cli::Arguments parsed = cli::parseArguments(argv, options);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.operands, c.operands);
        EXPECT_FALSE(parsed.help);
    }
    std::vector<char*> first{const_cast<char*>("--lat"), const_cast<char*>("-33.5"),
                             const_cast<char*>("--json"), const_cast<char*>("--lon=151")};
    const cli::Arguments parsed = cli::parseArguments(first, options);
    ASSERT_NE(parsed.value("--lat"), nullptr);
    EXPECT_EQ(*parsed.value("--lat"), "-33.5");
    EXPECT_EQ(*parsed.value("--lon"), "151");
    EXPECT_TRUE(parsed.has("--json"));
    // -h sets help even after an unknown option.
    std::vector<char*> help{const_cast<char*>("--bogus"), const_cast<char*>("-h")};
    EXPECT_TRUE(cli::parseArguments(help, options).help);
}

}  // namespace
