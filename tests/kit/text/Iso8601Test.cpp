/*
 * Tests ISO 8601 handling: parseIso8601 turns text into DateTimeParts holding the written fields
 * and an optional offset in seconds, instantOf and secondsOf turn those parts into a point in
 * time, and formatIso8601 writes an instant as local time with its offset. The fixture sets the TZ
 * environment variable for every test and restores the caller's value afterwards, so text without
 * an offset is read under known zone rules. Formatting is also checked while a decimal-comma
 * locale is active.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kit/text/Iso8601.h"
#include "support/CommaDecimalLocale.h"

namespace kit::text {
namespace {

using std::chrono::system_clock;
using namespace std::chrono_literals;

// timegm reads the fields as UTC and ignores TZ, so expected values do not depend on the zone the
// fixture sets; year and month are shifted to struct tm's conventions, years from 1900 and months
// from 0.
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

// Berlin: +01:00 in winter, +02:00 in summer, and an hour that does not exist in March.
class Iso8601Test : public ::testing::Test {
protected:
    // tzset after setenv is what makes the C library's local-time functions pick up the new zone.
    void SetUp() override { useZone("Europe/Berlin"); }
    void TearDown() override {
        // Only a zone recorded by the first useZone is put back; if TZ was unset before, unsetting
        // it returns to the system's default zone.
        if (hadZone_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    void useZone(const char* zone) {
        // Only the first call saves the original TZ, so a later call in the same test, as in the
        // formatting cases, does not record the fixture's own zone as the one to restore.
        if (!touched_) {
            const char* old = std::getenv("TZ");
            hadZone_ = old != nullptr;
            if (old) saved_ = old;
            touched_ = true;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    bool touched_ = false;
    bool hadZone_ = false;
    std::string saved_;
};

// Arguments follow the aggregate order of DateTimeParts; leaving out the offset means the text
// carried none.
DateTimeParts parts(int year, int month, int day, int hour, int minute, int second,
                    int nanoseconds = 0, std::optional<int> offset = std::nullopt) {
    return {year, month, day, hour, minute, second, nanoseconds, offset};
}

TEST_F(Iso8601Test, ReadsTheFieldsAndTheOffsetAsWritten) {
    struct Case {
        const char* text;
        std::optional<DateTimeParts> parsed;
    };
    // Offsets are seconds east of UTC: "+02:00" gives 7200, "-0330" gives -(3*3600 + 30*60) =
    // -12600 and a bare "+05" gives 18000. Omitted seconds read as zero, and a fraction of up to
    // nine digits becomes nanoseconds, so ".250" is 250'000'000. Accepted ranges run from year
    // 0001 to 9999 and offsets up to 18 hours either way; 29 February passes only in leap years,
    // hence 2000 and 2024 but not 1900 or 2023.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", parts(2024, 5, 1, 12, 0, 0, 0, 0)},
        {"2024-05-01T12:00:00z", parts(2024, 5, 1, 12, 0, 0, 0, 0)},
        {"2024-05-01T12:00:00+02:00", parts(2024, 5, 1, 12, 0, 0, 0, 7200)},
        {"2024-05-01T12:00:00-0330", parts(2024, 5, 1, 12, 0, 0, 0, -12600)},
        {"2024-05-01T12:00:00+05", parts(2024, 5, 1, 12, 0, 0, 0, 18000)},
        {"2024-05-01 12:00Z", parts(2024, 5, 1, 12, 0, 0, 0, 0)},
        {"2024-05-01T12:00", parts(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T12:00:00.250Z", parts(2024, 5, 1, 12, 0, 0, 250'000'000, 0)},
        {"2024-05-01T12:00:00,5+00:00", parts(2024, 5, 1, 12, 0, 0, 500'000'000, 0)},
        {"2021-03-04T05:06:07.123456789Z", parts(2021, 3, 4, 5, 6, 7, 123'456'789, 0)},
        {"2024-02-29T23:59:59", parts(2024, 2, 29, 23, 59, 59)},
        {"2000-02-29T00:00", parts(2000, 2, 29, 0, 0, 0)},
        {"0001-01-01T00:00-18:00", parts(1, 1, 1, 0, 0, 0, 0, -64800)},
        {"9999-12-31T23:59:59+18:00", parts(9999, 12, 31, 23, 59, 59, 0, 64800)},
        // Refused: incomplete, out of range or followed by anything else.
        {"", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"2024-05-01T12", std::nullopt},
        {"2024/05/01 12:00", std::nullopt},
        {"2024:05:01 12:00:00", std::nullopt},
        {"2024-5-1T12:00", std::nullopt},
        {"+024-05-01T12:00", std::nullopt},
        {"-024-05-01T12:00", std::nullopt},
        {"2024--5-01T12:00", std::nullopt},
        {"0000-01-01T00:00", std::nullopt},
        {"2024-13-01T00:00", std::nullopt},
        {"2024-00-10T00:00", std::nullopt},
        {"2023-02-29T00:00", std::nullopt},
        {"1900-02-29T00:00", std::nullopt},
        {"2024-04-31T00:00", std::nullopt},
        {"2024-05-00T00:00", std::nullopt},
        {"2024-05-01T24:00", std::nullopt},
        {"2024-05-01T12:60", std::nullopt},
        {"2024-05-01T12:00:60", std::nullopt},
        {"2024-05-01T12:00:00.", std::nullopt},
        {"2024-05-01T12:00:00.1234567890Z", std::nullopt},
        {"2024-05-01T12:00:00+1900", std::nullopt},
        {"2024-05-01T12:00:00+02:60", std::nullopt},
        {"2024-05-01T12:00:00+02:", std::nullopt},
        {"2024-05-01T12:00:00+2", std::nullopt},
        {"2024-05-01T12:00:00 +02:00", std::nullopt},
        {"2024-05-01T12:00:00+02:00 ", std::nullopt},
        {"2024-05-01T12:00:00Zulu", std::nullopt},
        {"yesterday", std::nullopt},
        {"1714564800", std::nullopt},
    };
    // Comparing whole optionals checks that refused text gives nullopt and accepted text matches
    // every field, including an absent offset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIso8601(c.text), c.parsed);
    }
}

TEST_F(Iso8601Test, NamesTheInstantAtTheOffsetOrByTheLocalZonesRules) {
    struct Case {
        const char* text;
        system_clock::time_point instant;
    };
    // With an offset the instant is the written time minus the offset: 12:00 at +02:00 is 10:00
    // UTC and 12:00 at -03:30 is 15:30 UTC. The 1969 case lies before the epoch, so flooring its
    // half second for secondsOf gives 23:59:59 and not the next second. Without an offset Berlin
    // applies +02:00 in July and +01:00 in January, and 01:30 on 27 October 2024 still reads at
    // +02:00, giving 23:30 UTC on the 26th.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", utc(2024, 5, 1, 12, 0, 0)},
        {"2024-05-01T12:00:00+02:00", utc(2024, 5, 1, 10, 0, 0)},
        {"2024-05-01T12:00:00-0330", utc(2024, 5, 1, 15, 30, 0)},
        {"2024-05-01T12:00:00.250Z", utc(2024, 5, 1, 12, 0, 0) + 250ms},
        {"1969-12-31T23:59:59.5Z", utc(1969, 12, 31, 23, 59, 59) + 500ms},
        // No offset: the zone's rule on that date, summer and winter time, and the hour after
        // the clocks went back is the first one.
        {"2024-07-01T12:00:00", utc(2024, 7, 1, 10, 0, 0)},
        {"2024-01-15T12:00:00", utc(2024, 1, 15, 11, 0, 0)},
        {"2024-10-27T01:30:00", utc(2024, 10, 26, 23, 30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseIso8601(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(instantOf(*parsed), c.instant);
        // secondsOf names the same moment as instantOf, floored to whole seconds.
        EXPECT_EQ(secondsOf(*parsed), std::chrono::floor<std::chrono::seconds>(c.instant));
    }
    // Years the system clock cannot hold have their second, but no instant on that clock.
    for (const auto& [text, seconds] : {std::pair{"0001-01-01T00:00Z", -62'135'596'800LL},
                                        std::pair{"9999-12-31T23:59:59Z", 253'402'300'799LL},
                                        std::pair{"1677-01-01T00:00Z", -9'246'096'000LL}}) {
        SCOPED_TRACE(text);
        const auto parsed = parseIso8601(text);
        ASSERT_TRUE(parsed.has_value());
        // secondsOf counts seconds since 1970, so these dates still give exact negative or
        // positive counts.
        EXPECT_EQ(secondsOf(*parsed).time_since_epoch().count(), seconds);
        EXPECT_EQ(instantOf(*parsed), std::nullopt);
    }
}

// The same text under a decimal comma as in the C locale, and what is written reads back.
TEST_F(Iso8601Test, WritesTheLocalTimeWithItsOffsetWhateverTheLocale) {
    CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active());
    struct Case {
        const char* zone;
        system_clock::time_point instant;
        const char* text;
    };
    // A fraction is written only when there are milliseconds, always as three digits and cut off
    // rather than rounded: 40ms gives ".040" and 999999us gives ".999". St. John's is at -03:30 in
    // January, so 15:30 UTC is written as 12:00.
    const Case cases[] = {
        {"Europe/Berlin", utc(2024, 7, 1, 10, 0, 0), "2024-07-01T12:00:00+02:00"},
        {"Europe/Berlin", utc(2024, 1, 15, 11, 0, 5), "2024-01-15T12:00:05+01:00"},
        {"Europe/Berlin", utc(2024, 1, 15, 11, 0, 5) + 40ms, "2024-01-15T12:00:05.040+01:00"},
        {"Europe/Berlin", utc(2024, 1, 15, 11, 0, 5) + 999999us, "2024-01-15T12:00:05.999+01:00"},
        {"America/St_Johns", utc(2024, 1, 15, 15, 30, 0), "2024-01-15T12:00:00-03:30"},
        {"UTC", utc(1987, 6, 5, 4, 3, 2), "1987-06-05T04:03:02+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Switching zones inside the loop does not change what TearDown restores, because useZone
        // saved the original only on its first call.
        useZone(c.zone);
        EXPECT_EQ(formatIso8601(c.instant), c.text);
        const auto read = parseIso8601(c.text);
        ASSERT_TRUE(read.has_value());
        // Writing keeps only milliseconds, so the instant read back equals the original floored to
        // milliseconds; the 999999us case returns 999ms.
        EXPECT_EQ(instantOf(*read), std::chrono::floor<std::chrono::milliseconds>(c.instant));
    }
}

}  // namespace
}  // namespace kit::text
