// Reverse geocoding of a coordinate into the app's Address, one fresh geocoder per request.
// Thread-safe; answers arrive on the geocoder's thread (any), so callers move them to theirs.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "kit/maps/Geocoder.h"
#include "lumora/Models/Address.h"
#include "rx/Single.h"

class GeocoderRepositoryType {
public:
    // The address of the first placemark, none for an empty list; or the failure (a
    // PlatformError keeping the geocoder's domain and code) with no address.
    using Completion = std::function<void(std::optional<Address>, std::exception_ptr)>;

    virtual ~GeocoderRepositoryType() = default;
    virtual void reverseGeocodeLocation(double latitude, double longitude,
                                        Completion completion) const = 0;
};

// The request as a single value, started on each subscription; a failure is logged before it is
// passed on. The single holds the repository.
rx::Single<std::optional<Address>> reverseGeocodeSingle(
    std::shared_ptr<const GeocoderRepositoryType> repository, double latitude, double longitude);

class GeocoderRepositoryHolderType {
public:
    virtual ~GeocoderRepositoryHolderType() = default;
    virtual std::shared_ptr<GeocoderRepositoryType> geocoderRepository() const = 0;
};

class GeocoderRepository : public GeocoderRepositoryType {
public:
    explicit GeocoderRepository(kit::maps::GeocoderFactory makeGeocoder);

    void reverseGeocodeLocation(double latitude, double longitude,
                                Completion completion) const override;

private:
    kit::maps::GeocoderFactory makeGeocoder_;
};
