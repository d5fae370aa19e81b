/*
 * Implements the option parser and the thin number and date wrappers the photo commands share.
 * parseArguments walks the arguments once and sorts each into operands, flags or values by the
 * given specs. It keeps going after a problem, so help is still noticed, and keeps only the first
 * problem in error.
 */
#include "photos/Arguments.h"

#include <algorithm>
#include <cmath>

#include "kit/text/Iso8601.h"
#include "kit/text/Numbers.h"

namespace cli {

using std::chrono::system_clock;

bool Arguments::has(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

const std::string* Arguments::value(std::string_view option) const {
    // The map's transparent comparator lets find take the string_view without building a string.
    const auto found = values.find(option);
    return found == values.end() ? nullptr : &found->second;
}

Arguments parseArguments(std::span<char* const> arguments, std::span<const OptionSpec> options) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" is too short to be an option and counts as an operand, as does everything
        // after "--".
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            parsed.operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Caught before any lookup, so help needs no spec and is set even when other arguments are
        // bad.
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        // The name ends at the first '=': "--lat=48.8" gives name "--lat" and value "48.8".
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
            // A repeated option overwrites its earlier value.
            parsed.values[std::string(name)] = std::string(argument.substr(name.size() + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it starts with, so "--lat -2.5" reads -2.5.
            parsed.values[std::string(name)] = arguments[++i];
        } else if (parsed.error.empty()) {
            parsed.error = std::string(name) + " needs a value";
        }
    }
    return parsed;
}

std::optional<double> parseNumber(std::string_view text) {
    const auto value = kit::text::parseDouble(text);
    // A parse that yields infinity or NaN counts as no number.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<system_clock::time_point> parseDateTime(std::string_view text) {
    const auto parts = kit::text::parseIso8601(text);
    if (!parts) return std::nullopt;
    return kit::text::instantOf(*parts);
}

std::string formatDateTime(system_clock::time_point date) {
    return kit::text::formatIso8601(date);
}

std::string formatNumber(double value) {
    return kit::text::shortest(value);
}

}  // namespace cli
