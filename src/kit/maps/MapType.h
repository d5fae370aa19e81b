// The three looks of a map, numbered as settings store them. Plain value.
#pragma once

namespace kit::maps {

enum class MapType { standard = 0, satellite = 1, hybrid = 2 };

}  // namespace kit::maps
