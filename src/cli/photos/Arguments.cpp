#include "photos/Arguments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "kit/text/Numbers.h"

namespace cli {
namespace {

using std::chrono::system_clock;

// Reads exactly `digits` decimal digits at `at`, moving past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, std::size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += digits;
    return value;
}

bool take(std::string_view text, std::size_t& at, char wanted) {
    if (at < text.size() && text[at] == wanted) {
        ++at;
        return true;
    }
    return false;
}

int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool Arguments::has(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

const std::string* Arguments::value(std::string_view option) const {
    const auto found = values.find(option);
    return found == values.end() ? nullptr : &found->second;
}

Arguments parseArguments(std::span<char* const> arguments, std::span<const OptionSpec> options) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            parsed.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        const std::string_view name = argument.substr(0, argument.find('='));
        const auto spec = std::find_if(options.begin(), options.end(),
                                       [&](const OptionSpec& o) { return o.name == name; });
        if (spec == options.end()) {
            if (parsed.error.empty()) parsed.error = "unknown option " + std::string(argument);
            continue;
        }
        if (!spec->takesValue) {
            if (name.size() != argument.size() && parsed.error.empty()) {
                parsed.error = std::string(name) + " takes no value";
            }
            parsed.flags.emplace_back(name);
            continue;
        }
        if (name.size() != argument.size()) {
            parsed.values[std::string(name)] = std::string(argument.substr(name.size() + 1));
        } else if (i + 1 < arguments.size()) {
            parsed.values[std::string(name)] = arguments[++i];
        } else if (parsed.error.empty()) {
            parsed.error = std::string(name) + " needs a value";
        }
    }
    return parsed;
}

std::optional<double> parseNumber(std::string_view text) {
    const auto value = kit::text::parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<system_clock::time_point> parseDateTime(std::string_view text) {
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
    int second = 0;
    long nanos = 0;
    if (take(text, at, ':')) {
        const auto s = digitsAt(text, at, 2);
        if (!s) return std::nullopt;
        second = *s;
        if (take(text, at, '.') || take(text, at, ',')) {
            long scale = 100'000'000;
            std::size_t digits = 0;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                nanos += (text[at] - '0') * scale;
                scale /= 10;
                ++at;
                ++digits;
            }
            if (digits == 0 || digits > 9) return std::nullopt;
        }
    }
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysIn(*year, *month) || *hour > 23 ||
        *minute > 59 || second > 59) {
        return std::nullopt;
    }

    std::optional<int> offsetSeconds;
    if (take(text, at, 'Z')) {
        offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '-' ? -1 : 1;
        const auto hours = digitsAt(text, at, 2);
        if (!hours) return std::nullopt;
        int minutes = 0;
        if (at < text.size()) {
            take(text, at, ':');
            const auto m = digitsAt(text, at, 2);
            if (!m) return std::nullopt;
            minutes = *m;
        }
        if (*hours > 18 || minutes > 59) return std::nullopt;
        offsetSeconds = sign * (*hours * 3600 + minutes * 60);
    }
    if (at != text.size()) return std::nullopt;

    std::tm fields{};
    fields.tm_year = *year - 1900;
    fields.tm_mon = *month - 1;
    fields.tm_mday = *day;
    fields.tm_hour = *hour;
    fields.tm_min = *minute;
    fields.tm_sec = second;
    std::time_t seconds = 0;
    if (offsetSeconds) {
        seconds = ::timegm(&fields) - *offsetSeconds;
    } else {
        // The zone's rules decide daylight saving time for that date.
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
    }
    return system_clock::from_time_t(seconds) +
           std::chrono::duration_cast<system_clock::duration>(std::chrono::nanoseconds(nanos));
}

std::string formatDateTime(system_clock::time_point date) {
    using namespace std::chrono;
    const auto wholeSeconds = floor<seconds>(date);
    const auto millis = duration_cast<milliseconds>(date - wholeSeconds).count();
    const std::time_t t = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    if (millis != 0) {
        length += static_cast<std::size_t>(
            std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis)));
    }
    const long offset = local.tm_gmtoff;
    const long magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text + length, sizeof text - length, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60);
    return text;
}

std::string formatNumber(double value) {
    return kit::text::shortest(value);
}

}  // namespace cli
