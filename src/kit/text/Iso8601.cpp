/*
 * Parses and formats ISO 8601 date-times. parseIso8601 walks the text with one cursor, reading
 * fixed-width fields and separators, checks the ranges, and leaves the offset empty when the text
 * has none. secondsOf turns the parts into epoch seconds, as UTC minus the offset when one is
 * given and in the local zone otherwise. instantOf adds the fraction after a range check.
 * formatIso8601 goes the other way in local time, adding milliseconds only when they are non-zero,
 * and always writes a ±hh:mm offset.
 */
#include "kit/text/Iso8601.h"

#include <charconv>
#include <ctime>

namespace kit::text {
namespace {

// Reads exactly `digits` decimal digits at `at`, moving past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, std::size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    const char* first = text.data() + at;
    // The parse is bounded to the field width. The end check rejects a field such as "2-24" that
    // stops early.
    const auto [end, error] = std::from_chars(first, first + digits, value);
    // from_chars would take a sign; a field is digits only.
    if (error != std::errc() || end != first + digits || *first == '-') return std::nullopt;
    at += digits;
    return value;
}

// The cursor moves only on a match, so callers can try alternatives in turn, as with 'T' or ' '.
bool take(std::string_view text, std::size_t& at, char wanted) {
    if (at < text.size() && text[at] == wanted) {
        ++at;
        return true;
    }
    return false;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1 to 12. parseIso8601 checks this before it calls here, through short-circuit
    // order.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Appends `value` with at least `width` digits.
void appendPadded(std::string& out, long value, int width) {
    char digits[24];
    // Zeros go in front, so 7 with width 2 becomes "07", while 12345 with width 4 stays "12345".
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, end);
}

}  // namespace

std::optional<int> parseUtcOffset(std::string_view text) {
    // Offsets are "Z" alone, or a sign with hh, hhmm or hh:mm; "-05:30" gives -19800.
    if (text == "Z" || text == "z") return 0;
    std::size_t at = 0;
    if (!take(text, at, '+') && !take(text, at, '-')) return std::nullopt;
    // front() is safe here because take just matched a character.
    const int sign = text.front() == '-' ? -1 : 1;
    const auto hours = digitsAt(text, at, 2);
    if (!hours) return std::nullopt;
    int minutes = 0;
    if (at < text.size()) {
        take(text, at, ':');
        const auto m = digitsAt(text, at, 2);
        if (!m) return std::nullopt;
        minutes = *m;
    }
    // Trailing text fails, and so do hours above 18; "+19" and "+05:30x" give nullopt.
    if (at != text.size() || *hours > 18 || minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + minutes * 60);
}

std::optional<DateTimeParts> parseIso8601(std::string_view text) {
    DateTimeParts parts;
    std::size_t at = 0;
    const auto year = digitsAt(text, at, 4);
    if (!year || !take(text, at, '-')) return std::nullopt;
    const auto month = digitsAt(text, at, 2);
    if (!month || !take(text, at, '-')) return std::nullopt;
    const auto day = digitsAt(text, at, 2);
    if (!day || !(take(text, at, 'T') || take(text, at, ' '))) return std::nullopt;
    const auto hour = digitsAt(text, at, 2);
    if (!hour || !take(text, at, ':')) return std::nullopt;
    const auto minute = digitsAt(text, at, 2);
    if (!minute) return std::nullopt;
    // Seconds are optional, so "2024-01-02T03:04" gives second 0.
    if (take(text, at, ':')) {
        const auto second = digitsAt(text, at, 2);
        if (!second) return std::nullopt;
        parts.second = *second;
        if (take(text, at, '.') || take(text, at, ',')) {
            // The first fractional digit is worth 10^8 ns, so ".25" gives 200000000 + 50000000.
            // Past nine digits scale reaches 0, and the count check rejects the text.
            int scale = 100'000'000;
            std::size_t digits = 0;
            for (; at < text.size() && isDigit(text[at]); ++at, ++digits) {
                parts.nanoseconds += (text[at] - '0') * scale;
                scale /= 10;
            }
            if (digits == 0 || digits > 9) return std::nullopt;
        }
    }
    // Second 60 is rejected. The day is checked against its month, so 2023-02-29 fails and
    // 2024-02-29 passes.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysIn(*year, *month) ||
        *hour > 23 || *minute > 59 || parts.second > 59) {
        return std::nullopt;
    }
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    parts.hour = *hour;
    parts.minute = *minute;
    // Anything left after the time must be a valid offset, so trailing text fails the whole parse.
    if (at < text.size()) {
        parts.offsetSeconds = parseUtcOffset(text.substr(at));
        if (!parts.offsetSeconds) return std::nullopt;
    }
    return parts;
}

std::chrono::sys_seconds secondsOf(const DateTimeParts& parts) {
    std::tm fields{};
    fields.tm_year = parts.year - 1900;
    fields.tm_mon = parts.month - 1;
    fields.tm_mday = parts.day;
    fields.tm_hour = parts.hour;
    fields.tm_min = parts.minute;
    fields.tm_sec = parts.second;
    std::time_t seconds = 0;
    if (parts.offsetSeconds) {
        // timegm reads the fields as UTC and the offset is then subtracted, so 12:00+02:00 becomes
        // 10:00 UTC.
        seconds = ::timegm(&fields) - *parts.offsetSeconds;
    } else {
        // The zone's rules decide daylight saving time for that date.
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
    }
    return std::chrono::sys_seconds(std::chrono::seconds(seconds));
}

std::optional<std::chrono::system_clock::time_point> instantOf(const DateTimeParts& parts) {
    using namespace std::chrono;
    const sys_seconds whole = secondsOf(parts);
    // One second of headroom means adding up to 999999999 ns of fraction cannot overflow
    // system_clock::duration.
    constexpr auto kReach = duration_cast<seconds>(system_clock::duration::max()) - seconds(1);
    if (whole.time_since_epoch() > kReach || whole.time_since_epoch() < -kReach) {
        return std::nullopt;
    }
    return time_point_cast<system_clock::duration>(whole) +
           duration_cast<system_clock::duration>(nanoseconds(parts.nanoseconds));
}

std::string formatIso8601(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    // floor rather than truncation keeps the fraction non-negative before the epoch: -0.5 s
    // becomes -1 s plus 500 ms.
    const auto wholeSeconds = floor<seconds>(instant);
    // Anything below a millisecond is dropped, so .0009 s prints no fraction.
    const auto millis = duration_cast<milliseconds>(instant - wholeSeconds).count();
    const std::time_t t = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::string text;
    appendPadded(text, local.tm_year + 1900L, 4);
    text += '-';
    appendPadded(text, local.tm_mon + 1, 2);
    text += '-';
    appendPadded(text, local.tm_mday, 2);
    text += 'T';
    appendPadded(text, local.tm_hour, 2);
    text += ':';
    appendPadded(text, local.tm_min, 2);
    text += ':';
    appendPadded(text, local.tm_sec, 2);
    if (millis != 0) {
        text += '.';
        appendPadded(text, static_cast<long>(millis), 3);
    }
    // localtime_r sets tm_gmtoff to the zone's offset east of UTC, daylight saving included. For
    // -16200, 16200/3600 = 4 and 16200/60 % 60 = 30, which prints "-04:30".
    const long offset = local.tm_gmtoff;
    const long magnitude = offset < 0 ? -offset : offset;
    text += offset < 0 ? '-' : '+';
    appendPadded(text, magnitude / 3600, 2);
    text += ':';
    appendPadded(text, magnitude / 60 % 60, 2);
    return text;
}

}  // namespace kit::text
