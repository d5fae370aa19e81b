// What the map commands share: reading coordinates and numbers from the command line, and JSON
// text for their results. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli::maps {

// A whole argument as a finite number in C-locale notation ("-33.8568"); nothing otherwise.
std::optional<double> parseNumber(std::string_view text);

// An argument that is an option ("--json") rather than a value; negative numbers are values.
bool isOption(std::string_view argument);

}  // namespace cli::maps
