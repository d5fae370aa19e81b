// ISO 8601 date-times ("2024-05-01T12:30:00+02:00") read and written with the same digits
// whatever the user's locale. Pure functions, callable from any thread; the local time zone is
// the process's (TZ).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kit::text {

// The fields as written; each is in range for its date (February 29th in leap years only,
// seconds up to 59, years 1 to 9999).
struct DateTimeParts {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanoseconds = 0;
    std::optional<int> offsetSeconds;  // east of UTC; none for the local time zone

    bool operator==(const DateTimeParts&) const = default;
};

// The whole text as "Z", "±HH", "±HH:MM" or "±HHMM": seconds east of UTC, at most 18 hours.
std::optional<int> parseUtcOffset(std::string_view text);

// The whole text as "YYYY-MM-DDTHH:MM[:SS[.fraction]]" with "T" or a space between date and time,
// a fraction of 1 to 9 digits after "." or ",", then optionally an offset as parseUtcOffset()
// reads it.
std::optional<DateTimeParts> parseIso8601(std::string_view text);

// The whole second the parts name: at their offset, or without one by the local zone's rules on
// that date (daylight saving time included). Any year the parts hold fits.
std::chrono::sys_seconds secondsOf(const DateTimeParts& parts);

// secondsOf() with the fraction, on the system clock, whose nanoseconds reach only from 1677 to
// 2262: none outside.
std::optional<std::chrono::system_clock::time_point> instantOf(const DateTimeParts& parts);

// The instant in the local time zone with its offset, "2024-05-01T12:30:00+02:00", with
// milliseconds (".250") only when there are some.
std::string formatIso8601(std::chrono::system_clock::time_point instant);

}  // namespace kit::text
