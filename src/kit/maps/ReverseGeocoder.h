// Reverse geocoding: the offline gazetteer names the populated place a coordinate belongs to;
// an optional online Nominatim-compatible service adds street, house number and postal code.
// Each geocoder answers one request at a time; replies arrive on a background thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kit/maps/Geocoder.h"

namespace kit::network {
class HttpClient;
}

namespace kit::maps {

class Gazetteer;

// Locality, administrative area, country and ISO code of the place the coordinate belongs to
// (see Gazetteer::placeAt: within at most 40 km, less for small places); no placemark when
// nothing is near.
class ReverseGeocoder : public Geocoder {
public:
    // Null gazetteer: Gazetteer::shared().
    explicit ReverseGeocoder(std::shared_ptr<Gazetteer> gazetteer = {});
    ~ReverseGeocoder() override;

    void reverseGeocode(Coordinate coordinate, Reply reply) override;
    void cancel() override;

private:
    struct State;
    std::shared_ptr<Gazetteer> gazetteer_;
    std::shared_ptr<State> state_;
};

// Asks a Nominatim-compatible service ("<baseUrl>/reverse?format=jsonv2&lat=..&lon=..").
// Network failures keep the URL error domain and code (-1001 timed out, -1009 offline, ...);
// an HTTP error status or an unreadable answer is a map server failure; "no address here" is an
// empty list.
class NominatimGeocoder : public Geocoder {
public:
    struct Options {
        std::string baseUrl;          // e.g. https://nominatim.openstreetmap.org
        std::string language = "en";  // Accept-Language of the answer
        std::chrono::milliseconds timeout{10000};
        // Null: a client of its own with Lumora's User-Agent, as the service's policy asks.
        std::shared_ptr<network::HttpClient> client;
    };

    explicit NominatimGeocoder(Options options);
    ~NominatimGeocoder() override;

    void reverseGeocode(Coordinate coordinate, Reply reply) override;
    void cancel() override;

private:
    struct State;
    Options options_;
    std::shared_ptr<State> state_;
};

// The setting holding the online geocoder's base URL; absent or empty keeps geocoding offline.
inline constexpr const char* kOnlineGeocoderUrlKey = "geocoderURL";

// Fresh geocoders per request: offline only, or, with a URL, online with the offline answer
// standing in when the service cannot be reached or knows no address.
GeocoderFactory makeGeocoderFactory(std::optional<std::string> onlineUrl = std::nullopt);

}  // namespace kit::maps
