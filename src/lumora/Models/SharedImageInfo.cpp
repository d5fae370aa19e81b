/*
 * Parses and prints the "<name>*<milliseconds>" text form of a shared photo, and formats it for
 * logs. parse splits the text, reads the number with decimalInteger and checks it against the
 * clock's range. operator<< prints the date as a UTC timestamp and escapes the name.
 */
#include "lumora/Models/SharedImageInfo.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

using Milliseconds = std::chrono::milliseconds;
using Clock = std::chrono::system_clock;

// std::from_chars takes no "+", and must not be handed "+-5".
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // "+5" reads as 5, while "+" and "+-5" fail; a leading "-" is left to from_chars.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" fails, and a number beyond int64 fails as out of
    // range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A name from a link may hold any byte: control characters (C0, DEL and C1, which a terminal
// takes as commands) are written as \xNN, and the backslash doubled, so a log line stays one
// line and says what came.
std::string escapedForLog(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out, &kHex](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Doubling the backslash keeps a literal "\x41" in a name distinct from an escaped byte.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F in UTF-8.
            escape(byte);
            // Both bytes of the two-byte sequence are escaped, and the index skips the second: C2
            // 85 prints as \xc2\x85.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            // Any other byte, including the rest of multi-byte UTF-8, is copied unchanged.
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<SharedImageInfo> SharedImageInfo::parse(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        // find gives npos when no "*" is left; the min clamps it to the end of the text.
        const auto star = std::min(text.find('*'), text.size());
        // Empty pieces from "**" or from leading and trailing stars are dropped: "*a**5*" gives
        // "a" and "5", while "a*b*5" gives three pieces and fails.
        if (star > 0) pieces.push_back(text.substr(0, star));
        text.remove_prefix(std::min(star + 1, text.size()));
    }
    if (pieces.size() != 2) return std::nullopt;

    const auto millis = decimalInteger(pieces[1]);
    // The clock ticks finer than milliseconds, so not every int64 of milliseconds fits.
    constexpr auto kMin = std::chrono::duration_cast<Milliseconds>(Clock::duration::min()).count();
    // These are the clock's limits cast to milliseconds, which truncates toward zero, so every
    // accepted count converts back to a time_point without overflow.
    constexpr auto kMax = std::chrono::duration_cast<Milliseconds>(Clock::duration::max()).count();
    if (!millis || *millis < kMin || *millis > kMax) return std::nullopt;

    return SharedImageInfo{std::string(pieces[0]), Clock::time_point(Milliseconds(*millis))};
}

SharedImageInfo SharedImageInfo::parseOrThrow(std::string_view text) {
    auto info = parse(text);
    // Each failure throws the same PlatformError value.
    if (!info) throw invalidTextError();
    return std::move(*info);
}

PlatformError SharedImageInfo::invalidTextError() {
    return {"NSCocoaErrorDomain", 4866,
            "The data couldn\u2019t be read because it isn\u2019t in the correct format."};
}

std::string SharedImageInfo::textForm() const {
    // floor rounds toward the past: a date 1.5 ms before 1970 writes -2, not -1.
    const auto millis = std::chrono::floor<Milliseconds>(date.time_since_epoch()).count();
    return filename + "*" + std::to_string(millis);
}

std::ostream& operator<<(std::ostream& stream, const SharedImageInfo& info) {
    using namespace std::chrono;
    // floor to days keeps the time of day non-negative before 1970. For example, 86400000 ms gives
    // day 1970-01-02 and time 00:00:00.000.
    const auto millis = floor<Milliseconds>(info.date);
    const auto day = floor<days>(millis);
    const year_month_day ymd(day);
    const hh_mm_ss time(millis - day);
    char text[64];
    // Years outside four digits widen the text but stay well within the 64-byte buffer.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()),
                  int(time.subseconds().count()));
    return stream << "SharedImageInfo(filename: " << escapedForLog(info.filename)
                  << ", date: " << text << ')';
}
