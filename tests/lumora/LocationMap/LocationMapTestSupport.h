// Shared by the map source's tests: the location use cases as small fakes at the edge (the
// permission and the device's positions are fed by hand), a shared selection like the location
// screen's, and an analytics provider that keeps what it is given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/Analytics/AnalyticsEvent.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "lumora/Scenes/Location/Map/LocationMapContext.h"
#include "rx/BehaviorSubject.h"
#include "rx/PublishSubject.h"
#include "support/AnalyticsEventLog.h"

namespace location_map_testing {

class FakeLocationUseCases : public LocationMapUseCases {
public:
    rx::Observable<LocationPermission> locationPermission() const override {
        return permission.asObservable();
    }
    void askLocationPermission() const override { ++permissionRequests; }
    // Counts who listens, as the repository starts and stops updating by it.
    rx::Observable<Location> observeLocation() const override {
        return positions.asObservable()
            .doOnSubscribe([this] {
                ++positionSubscriptions;
                ++listening;
            })
            .doOnDispose([this] { --listening; });
    }

    rx::BehaviorSubject<LocationPermission> permission{LocationPermission::notAsk};
    rx::PublishSubject<Location> positions;
    mutable int permissionRequests = 0;
    mutable int positionSubscriptions = 0;
    mutable int listening = 0;
};

// The location screen's contract: the latest selection at once, equal neighbours suppressed.
struct SharedSelection {
    explicit SharedSelection(std::optional<Location> initial = std::nullopt) : subject(initial) {}

    LocationViewModel::EmbedScreenConfiguration configuration() {
        return {subject.asObservable().distinctUntilChanged().shareReplay(1),
                [this](Location location) {
                    sets.push_back(location);
                    subject.onNext(location);
                }};
    }

    rx::BehaviorSubject<std::optional<Location>> subject;
    std::vector<Location> sets;
};

using EventLog = test_support::AnalyticsEventLog;

}  // namespace location_map_testing
