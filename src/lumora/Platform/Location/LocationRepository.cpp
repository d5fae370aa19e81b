/*
 * Turns the location manager's callbacks into two shared streams, both built once in the
 * constructor. Authorization statuses become distinct permissions, and positions flow only after
 * the permission turns authorized. Both streams capture the manager weakly and emit nothing once
 * it is gone. Subscribing to the location stream starts the manager's updates, and disposing it
 * stops them.
 */
#include "lumora/Platform/Location/LocationRepository.h"

#include "lumora/Logger/SLogger.h"

using kit::location::AuthorizationStatus;
using kit::location::LocationManager;
using kit::location::Position;

LocationRepository::LocationRepository(std::shared_ptr<LocationManager> manager)
    : manager_(std::move(manager)) {
    manager_->setDesiredAccuracy(kit::location::kAccuracyThreeKilometers);
    // The streams hold the manager weakly: the repository owns it, not its subscribers.
    std::weak_ptr<LocationManager> weak = manager_;

    const auto statuses = rx::Observable<AuthorizationStatus>::create(
        [weak](rx::Observer<AuthorizationStatus> observer) {
            auto manager = weak.lock();
            // Once the manager is destroyed, a new subscription gets no values.
            if (!manager) return rx::Disposable();
            // The current status is sent first so subscribers need not wait for a change; the
            // handle returned by observeAuthorization is what unhooks the callback on dispose.
            observer.onNext(manager->authorizationStatus());
            return manager->observeAuthorization(
                [observer](AuthorizationStatus status) { observer.onNext(status); });
        });
    // The leading :: selects the free mapping function rather than this class's member of the same
    // name.
    permission_ =
        statuses.map([](AuthorizationStatus status) { return ::locationPermission(status); })
            .distinctUntilChanged()
            .shareReplay(1);

    const auto positions =
        rx::Observable<Position>::create([weak](rx::Observer<Position> observer) {
            auto manager = weak.lock();
            if (!manager) return rx::Disposable();
            // A last known fix, when the manager has one, is sent before live updates.
            if (auto latest = manager->location()) observer.onNext(*latest);
            return manager->observePositions([observer](const Position& p) { observer.onNext(p); });
        });
    // distinctUntilChanged before the filter means a repeated authorized value does not restart
    // the position subscription in flatMapLatest.
    location_ =
        permission_.map([](LocationPermission p) { return p == LocationPermission::authorized; })
            .distinctUntilChanged()
            .filter([](bool authorized) { return authorized; })
            .flatMapLatest([positions](bool) { return positions; })
            .map([](const Position& p) { return Location::fromCoordinate(p.coordinate); })
            .distinctUntilChanged()
            .doOnSubscribe([weak] {
                SLogger::info("LocationRepository: startUpdatingLocation...");
                if (auto manager = weak.lock()) manager->startUpdatingLocation();
            })
            .doOnDispose([weak] {
                SLogger::info("LocationRepository: stopUpdatingLocation");
                if (auto manager = weak.lock()) manager->stopUpdatingLocation();
            })
            .shareReplay(1);
}

rx::Observable<LocationPermission> LocationRepository::locationPermission() const {
    return permission_;
}

rx::Observable<Location> LocationRepository::observeLocation() const {
    return location_;
}

void LocationRepository::askLocationPermission() const {
    // Only when-in-use access is requested.
    manager_->requestWhenInUseAuthorization();
}
