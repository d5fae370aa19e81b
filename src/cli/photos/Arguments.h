// Reading the photo commands' command lines: options, coordinates and ISO 8601 date-times, and
// writing dates back in the same form. Pure functions; safe on any thread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionSpec {
    std::string_view name;  // "--lat"
    bool takesValue = false;
};

struct Arguments {
    bool help = false;
    std::map<std::string, std::string, std::less<>> values;  // options with a value
    std::vector<std::string> flags;                          // options without one
    std::vector<std::string> operands;
    std::string error;  // set when the command line cannot be read

    bool has(std::string_view flag) const;
    const std::string* value(std::string_view option) const;
};

// "--name value" and "--name=value"; "--" ends the options; -h or --help anywhere asks for help.
Arguments parseArguments(std::span<char* const> arguments, std::span<const OptionSpec> options);

// A decimal number such as "48.8566" or "-2.5e1"; nothing that is not finite.
std::optional<double> parseNumber(std::string_view text);

// "YYYY-MM-DDTHH:MM[:SS[.fraction]]" with "T" or a space, then "Z", "±HH:MM", "±HHMM" or
// "±HH", or nothing for the local time zone at that date (kit::text::parseIso8601); none for a
// year the system clock cannot hold.
std::optional<std::chrono::system_clock::time_point> parseDateTime(std::string_view text);

// "2024-05-01T12:30:00+02:00" in the local time zone; milliseconds only when there are some.
std::string formatDateTime(std::chrono::system_clock::time_point date);

// The shortest text that reads back as the same double.
std::string formatNumber(double value);

}  // namespace cli
