/*
 * A table-driven check that every LocationEvent factory gives its analytics name and properties,
 * and that none of them is marked to be logged only once. The events that carry a choice map it to
 * a lowercase string property, and the asset count is carried as a 64-bit integer. The set of
 * names then proves that no two different events share a name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lumora/Scenes/Location/LocationEvent.h"

namespace {

using E = LocationEvent;

TEST(LocationEvent, EveryCaseHasItsNameAndOnlyThreeCarryProperties) {
    struct Case {
        LocationEvent event;
        const char* name;
        // nullopt means the event has no property map at all, which is not the same as an empty
        // map.
        std::optional<AnalyticsProperties> properties;
    };
    const std::vector<Case> cases = {
        {E::shown(), "location_screen_shown", std::nullopt},
        {E::backButtonClicked(), "location_screen_back_button_clicked", std::nullopt},
        {E::switchSource(E::Source::map), "location_screen_switch_source",
         AnalyticsProperties{{"source", std::string("map")}}},
        {E::switchSource(E::Source::list), "location_screen_switch_source",
         AnalyticsProperties{{"source", std::string("list")}}},
        {E::switchSource(E::Source::photos), "location_screen_switch_source",
         AnalyticsProperties{{"source", std::string("photos")}}},
        {E::updateLocationClicked(25), "location_screen_update_location_clicked",
         AnalyticsProperties{{"assetsCount", std::int64_t{25}}}},
        {E::updateLocationConfirmed(), "location_screen_update_location_confirmed", std::nullopt},
        {E::updateLocationCanceled(), "location_screen_update_location_canceled", std::nullopt},
        {E::switchMapType(kit::maps::MapType::standard), "location_screen_switch_map_type",
         AnalyticsProperties{{"mapType", std::string("standard")}}},
        {E::switchMapType(kit::maps::MapType::satellite), "location_screen_switch_map_type",
         AnalyticsProperties{{"mapType", std::string("satellite")}}},
        {E::switchMapType(kit::maps::MapType::hybrid), "location_screen_switch_map_type",
         AnalyticsProperties{{"mapType", std::string("hybrid")}}},
        {E::tapOnMap(), "location_screen_tap_on_map", std::nullopt},
        {E::searchClicked(), "location_screen_search_clicked", std::nullopt},
        {E::goToPinClicked(), "location_screen_go_to_pin_clicked", std::nullopt},
        {E::setMyLocationClicked(), "location_screen_set_my_location_clicked", std::nullopt},
        {E::searchResultClicked(), "location_screen_search_result_clicked", std::nullopt},
        {E::searchCoordinateClicked(), "location_screen_search_coordinate_clicked", std::nullopt},
        {E::usageSelected(), "location_screen_usage_selected", std::nullopt},
        {E::usageAddToFavorites(), "location_screen_usage_add_to_favorites", std::nullopt},
        {E::usageRemoveFromFavorites(), "location_screen_usage_remove_from_favorites",
         std::nullopt},
        {E::usageDelete(), "location_screen_usage_delete", std::nullopt},
        {E::photoPreviewOpened(), "location_screen_photo_preview_opened", std::nullopt},
        {E::photoPreviewClosed(), "location_screen_photo_preview_closed", std::nullopt},
        {E::photoPreviewLocationSelected(), "location_screen_photo_preview_location_selected",
         std::nullopt},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.name(), c.name);
        EXPECT_EQ(c.event.properties(), c.properties) << c.name;
        // Every event is expected to allow repeated logging.
        EXPECT_FALSE(c.event.logEventOnce()) << c.name;
        names.insert(c.event.name());
    }
    // There are 24 cases, and the three switchSource and three switchMapType cases each repeat one
    // name. That gives 24 − 2 − 2 = 20 distinct names, so any other clash would lower the count.
    EXPECT_EQ(names.size(), 20u) << "one name per case";
}

}  // namespace
