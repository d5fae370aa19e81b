#include "lumora/Models/Location.h"

#include <cmath>
#include <cstdio>

namespace {

std::string fourDecimals(double value) {
    const double rounded = std::round(value * 10000.0) / 10000.0;
    char buffer[512];  // "%.4f" of the largest double needs 309 digits before the point
    std::snprintf(buffer, sizeof buffer, "%.4f", rounded);
    return buffer;
}

}  // namespace

std::string Location::coordinateText() const {
    return "lat. " + fourDecimals(latitude) + " lon. " + fourDecimals(longitude);
}
