// One suggestion of the search completer: what the user sees (title, subtitle) and what local
// search needs to find the place again. Plain value; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>

#include "kit/maps/Coordinate.h"

namespace kit::maps {

struct SearchCompletion {
    std::string title;     // the place's name
    std::string subtitle;  // "subdivision, country" or "country"
    std::int64_t placeId = 0;
    Coordinate coordinate;

    friend bool operator==(const SearchCompletion&, const SearchCompletion&) = default;
};

}  // namespace kit::maps
