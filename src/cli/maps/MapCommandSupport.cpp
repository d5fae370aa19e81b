/*
 * Thin wrappers over kit::text::parseDouble: a number counts only if finite, and an option is a
 * dash-led argument that does not parse as one.
 */
#include "MapCommandSupport.h"

#include <cmath>

#include "kit/text/Numbers.h"

namespace cli::maps {

std::optional<double> parseNumber(std::string_view text) {
    const auto value = kit::text::parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-' && !parseNumber(argument);
}

}  // namespace cli::maps
