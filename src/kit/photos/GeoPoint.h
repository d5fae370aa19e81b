// A coordinate in degrees (WGS 84) as the photo library stores it. Plain value; any thread.
#pragma once

namespace kit::photos {

struct GeoPoint {
    double latitude = 0;   // north positive
    double longitude = 0;  // east positive

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

}  // namespace kit::photos
