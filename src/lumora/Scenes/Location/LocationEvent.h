// What the location screen and its sources (map, search, usage list, photos, preview) report to
// analytics. Plain value.
#pragma once

#include <cstdint>

#include "kit/maps/MapType.h"
#include "lumora/Analytics/AnalyticsEvent.h"

// Each instance holds one Case plus the one payload that case fills: source_ for switchSource,
// assetsCount_ for updateLocationClicked, mapType_ for switchMapType. Every other case leaves all
// three at their defaults. Instances come only from the static factories, since the constructor is
// private.
class LocationEvent : public AnalyticsEvent {
public:
    // The sources of the segmented control.
    enum class Source { map, list, photos };

    static LocationEvent shown() { return LocationEvent(Case::shown); }
    static LocationEvent backButtonClicked() { return LocationEvent(Case::backButtonClicked); }
    static LocationEvent switchSource(Source source) {
        LocationEvent event(Case::switchSource);
        event.source_ = source;
        return event;
    }
    // The count is stored as given; nothing here rejects zero or negative values.
    static LocationEvent updateLocationClicked(std::int64_t assetsCount) {
        LocationEvent event(Case::updateLocationClicked);
        event.assetsCount_ = assetsCount;
        return event;
    }
    static LocationEvent updateLocationConfirmed() {
        return LocationEvent(Case::updateLocationConfirmed);
    }
    static LocationEvent updateLocationCanceled() {
        return LocationEvent(Case::updateLocationCanceled);
    }
    static LocationEvent switchMapType(kit::maps::MapType mapType) {
        LocationEvent event(Case::switchMapType);
        event.mapType_ = mapType;
        return event;
    }
    static LocationEvent tapOnMap() { return LocationEvent(Case::tapOnMap); }
    static LocationEvent searchClicked() { return LocationEvent(Case::searchClicked); }
    static LocationEvent goToPinClicked() { return LocationEvent(Case::goToPinClicked); }
    static LocationEvent setMyLocationClicked() {
        return LocationEvent(Case::setMyLocationClicked);
    }
    static LocationEvent searchResultClicked() { return LocationEvent(Case::searchResultClicked); }
    static LocationEvent searchCoordinateClicked() {
        return LocationEvent(Case::searchCoordinateClicked);
    }
    static LocationEvent usageSelected() { return LocationEvent(Case::usageSelected); }
    static LocationEvent usageAddToFavorites() { return LocationEvent(Case::usageAddToFavorites); }
    static LocationEvent usageRemoveFromFavorites() {
        return LocationEvent(Case::usageRemoveFromFavorites);
    }
    static LocationEvent usageDelete() { return LocationEvent(Case::usageDelete); }
    static LocationEvent photoPreviewOpened() { return LocationEvent(Case::photoPreviewOpened); }
    static LocationEvent photoPreviewClosed() { return LocationEvent(Case::photoPreviewClosed); }
    static LocationEvent photoPreviewLocationSelected() {
        return LocationEvent(Case::photoPreviewLocationSelected);
    }

    std::string name() const override;
    std::optional<AnalyticsProperties> properties() const override;
    // Answers false for every case alike; no case of this event asks to be logged only once.
    bool logEventOnce() const override { return false; }

private:
    // Private, together with the constructor, so the only way to build an event is a factory, and
    // each payload stays paired with its case.
    enum class Case {
        shown,
        backButtonClicked,
        switchSource,
        updateLocationClicked,
        updateLocationConfirmed,
        updateLocationCanceled,
        switchMapType,
        tapOnMap,
        searchClicked,
        goToPinClicked,
        setMyLocationClicked,
        searchResultClicked,
        searchCoordinateClicked,
        usageSelected,
        usageAddToFavorites,
        usageRemoveFromFavorites,
        usageDelete,
        photoPreviewOpened,
        photoPreviewClosed,
        photoPreviewLocationSelected,
    };
    explicit LocationEvent(Case value) : case_(value) {}

    Case case_;
    // Default payload values, kept by every case whose factory does not set them: map, standard
    // and 0.
    Source source_ = Source::map;
    kit::maps::MapType mapType_ = kit::maps::MapType::standard;
    std::int64_t assetsCount_ = 0;
};
