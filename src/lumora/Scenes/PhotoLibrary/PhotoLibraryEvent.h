// What the photo grid, its filter bar and the album list report to analytics. Plain value.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/Analytics/AnalyticsEvent.h"
#include "lumora/Models/AssetFilter.h"

// Each factory fixes the event's name and, where it has one, its single property; because the
// constructor is private, events come only from these factories or copies of them.
class PhotoLibraryEvent : public AnalyticsEvent {
public:
    static PhotoLibraryEvent filterAlbumSelected(std::string name) {
        return PhotoLibraryEvent("photo_library_screen_filter_album_selected",
                                 AnalyticsProperties{{"name", std::move(name)}});
    }
    // The filter is sent as assetFilterAnalyticsValue's result, not as the enum itself.
    static PhotoLibraryEvent filterAssetGpsSelected(AssetFilter filter) {
        return PhotoLibraryEvent(
            "photo_library_screen_filter_asset_gps_selected",
            AnalyticsProperties{{"filter", assetFilterAnalyticsValue(filter)}});
    }
    // The count is the size of the selection at the moment of confirming, as the view model's
    // confirmSelection passes it.
    static PhotoLibraryEvent confirmSelectedClicked(std::int64_t assetsCount) {
        return PhotoLibraryEvent("photo_library_screen_confirm_selected_clicked",
                                 AnalyticsProperties{{"assetsCount", assetsCount}});
    }
    static PhotoLibraryEvent shown() { return PhotoLibraryEvent("photo_library_screen_shown"); }
    static PhotoLibraryEvent closeClicked() {
        return PhotoLibraryEvent("photo_library_screen_close_clicked");
    }
    static PhotoLibraryEvent resetClicked() {
        return PhotoLibraryEvent("photo_library_screen_reset_clicked");
    }

    std::string name() const override { return name_; }
    std::optional<AnalyticsProperties> properties() const override { return properties_; }
    // Every event of this kind answers false, whichever factory made it.
    bool logEventOnce() const override { return false; }

private:
    // Events made without properties keep nullopt, which properties() passes on as it is.
    explicit PhotoLibraryEvent(std::string name,
                               std::optional<AnalyticsProperties> properties = std::nullopt)
        : name_(std::move(name)), properties_(std::move(properties)) {}

    std::string name_;
    std::optional<AnalyticsProperties> properties_;
};
