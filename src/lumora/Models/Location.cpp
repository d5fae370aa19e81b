/*
 * Formats a coordinate pair as display text with four decimals each.
 */
#include "lumora/Models/Location.h"

#include <cmath>

#include "kit/text/Numbers.h"

namespace {

std::string fourDecimals(double value) {
    // 48.85837 becomes 488583.7, rounds to 488584, and divides back to 48.8584 before fixed
    // printing.
    return kit::text::fixed(std::round(value * 10000.0) / 10000.0, 4);
}

}  // namespace

std::string Location::coordinateText() const {
    return "lat. " + fourDecimals(latitude) + " lon. " + fourDecimals(longitude);
}
