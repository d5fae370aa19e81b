/*
 * Gives each location-screen analytics event its name and optional properties. name prefixes a
 * snake_case word for the event's case with "location_screen_". properties attaches a value only
 * for switch_source, update_location_clicked and switch_map_type.
 */
#include "lumora/Scenes/Location/LocationEvent.h"

namespace {

// The property text for switch_source. A value outside the three enumerators gives an empty
// string.
const char* sourceName(LocationEvent::Source source) {
    switch (source) {
        case LocationEvent::Source::map:
            return "map";
        case LocationEvent::Source::list:
            return "list";
        case LocationEvent::Source::photos:
            return "photos";
    }
    return "";
}

// The property text for switch_map_type, with the same empty fallback.
const char* mapTypeName(kit::maps::MapType mapType) {
    switch (mapType) {
        case kit::maps::MapType::standard:
            return "standard";
        case kit::maps::MapType::satellite:
            return "satellite";
        case kit::maps::MapType::hybrid:
            return "hybrid";
    }
    return "";
}

}  // namespace

// For example, Case::tapOnMap gives "location_screen_tap_on_map". A case value outside the switch
// gives just the prefix.
std::string LocationEvent::name() const {
    const char* what = "";
    switch (case_) {
        case Case::shown:
            what = "shown";
            break;
        case Case::backButtonClicked:
            what = "back_button_clicked";
            break;
        case Case::switchSource:
            what = "switch_source";
            break;
        case Case::updateLocationClicked:
            what = "update_location_clicked";
            break;
        case Case::updateLocationConfirmed:
            what = "update_location_confirmed";
            break;
        case Case::updateLocationCanceled:
            what = "update_location_canceled";
            break;
        case Case::switchMapType:
            what = "switch_map_type";
            break;
        case Case::tapOnMap:
            what = "tap_on_map";
            break;
        case Case::searchClicked:
            what = "search_clicked";
            break;
        case Case::goToPinClicked:
            what = "go_to_pin_clicked";
            break;
        case Case::setMyLocationClicked:
            what = "set_my_location_clicked";
            break;
        case Case::searchResultClicked:
            what = "search_result_clicked";
            break;
        case Case::searchCoordinateClicked:
            what = "search_coordinate_clicked";
            break;
        case Case::usageSelected:
            what = "usage_selected";
            break;
        case Case::usageAddToFavorites:
            what = "usage_add_to_favorites";
            break;
        case Case::usageRemoveFromFavorites:
            what = "usage_remove_from_favorites";
            break;
        case Case::usageDelete:
            what = "usage_delete";
            break;
        case Case::photoPreviewOpened:
            what = "photo_preview_opened";
            break;
        case Case::photoPreviewClosed:
            what = "photo_preview_closed";
            break;
        case Case::photoPreviewLocationSelected:
            what = "photo_preview_location_selected";
            break;
    }
    return std::string("location_screen_") + what;
}

// switch_source carries the source name and update_location_clicked carries assetsCount as a
// number. switch_map_type carries the map type name; every other case has no properties.
std::optional<AnalyticsProperties> LocationEvent::properties() const {
    switch (case_) {
        case Case::switchSource:
            return AnalyticsProperties{{"source", std::string(sourceName(source_))}};
        case Case::updateLocationClicked:
            return AnalyticsProperties{{"assetsCount", assetsCount_}};
        case Case::switchMapType:
            return AnalyticsProperties{{"mapType", std::string(mapTypeName(mapType_))}};
        // Every case not listed above has no properties.
        default:
            return std::nullopt;
    }
}
