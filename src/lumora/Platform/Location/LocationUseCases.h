// The location and geocoding use cases, each one operation, implemented once on the holders so
// every scene context holding the repositories offers the same behaviour. Same threading as the
// repositories behind them.
#pragma once

#include <optional>

#include "lumora/Models/Address.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/Location/LocationRepository.h"

class ObserveLocationPermissionUseCase {
public:
    virtual ~ObserveLocationPermissionUseCase() = default;
    virtual rx::Observable<LocationPermission> locationPermission() const = 0;
};

class AskLocationPermissionUseCase {
public:
    virtual ~AskLocationPermissionUseCase() = default;
    virtual void askLocationPermission() const = 0;
};

class ObserveLocationUseCase {
public:
    virtual ~ObserveLocationUseCase() = default;
    virtual rx::Observable<Location> observeLocation() const = 0;
};

class GetAddressByLocationUseCase {
public:
    virtual ~GetAddressByLocationUseCase() = default;
    // None when nothing is known near the location; fails with the geocoder's error.
    virtual rx::Single<std::optional<Address>> address(const Location& location) const = 0;
};

// Default implementations for contexts that hold the repositories.

class ObserveLocationPermissionFromHolder : public virtual LocationRepositoryHolderType,
                                            public virtual ObserveLocationPermissionUseCase {
public:
    rx::Observable<LocationPermission> locationPermission() const override;
};

class AskLocationPermissionFromHolder : public virtual LocationRepositoryHolderType,
                                        public virtual AskLocationPermissionUseCase {
public:
    void askLocationPermission() const override;
};

class ObserveLocationFromHolder : public virtual LocationRepositoryHolderType,
                                  public virtual ObserveLocationUseCase {
public:
    rx::Observable<Location> observeLocation() const override;
};

class GetAddressByLocationFromHolder : public virtual GeocoderRepositoryHolderType,
                                       public virtual GetAddressByLocationUseCase {
public:
    rx::Single<std::optional<Address>> address(const Location& location) const override;
};
