#include "MapCommandSupport.h"

#include <charconv>
#include <cmath>

namespace cli::maps {

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-' && !parseNumber(argument);
}

}  // namespace cli::maps
