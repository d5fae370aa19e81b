// The device's position and the permission to use it, as shared streams over the one location
// manager. Main-thread affine: subscribe on the main thread; values arrive there.
#pragma once

#include <memory>

#include "kit/location/LocationManager.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/Location/LocationPermission.h"
#include "rx/Observable.h"

class LocationRepositoryType {
public:
    virtual ~LocationRepositoryType() = default;

    // The current permission at once, then each change; equal neighbours suppressed. Shared:
    // a subscriber joining while others listen gets the latest value at once.
    virtual rx::Observable<LocationPermission> locationPermission() const = 0;
    // Positions while authorized, equal neighbours suppressed; shared like the permission.
    // Updating runs exactly while someone subscribes.
    virtual rx::Observable<Location> observeLocation() const = 0;
    // The answer arrives through locationPermission().
    virtual void askLocationPermission() const = 0;
};

class LocationRepositoryHolderType {
public:
    virtual ~LocationRepositoryHolderType() = default;
    virtual std::shared_ptr<LocationRepositoryType> locationRepository() const = 0;
};

class LocationRepository : public LocationRepositoryType {
public:
    // Sets the manager's desired accuracy to three kilometres.
    explicit LocationRepository(std::shared_ptr<kit::location::LocationManager> manager);

    rx::Observable<LocationPermission> locationPermission() const override;
    rx::Observable<Location> observeLocation() const override;
    void askLocationPermission() const override;

private:
    std::shared_ptr<kit::location::LocationManager> manager_;
    rx::Observable<LocationPermission> permission_;
    rx::Observable<Location> location_;
};
