/*
 * Maps each asset filter to its localized menu title and its analytics value, and decides whether
 * an asset passes it. Only the presence of the asset's location is checked.
 */
#include "lumora/Models/AssetFilter.h"

#include "kit/ui/Strings.h"

const std::vector<AssetFilter>& allAssetFilters() {
    static const std::vector<AssetFilter> filters{AssetFilter::all, AssetFilter::withoutGPS,
                                                  AssetFilter::gpsOnly};
    return filters;
}

std::string assetFilterTitle(AssetFilter filter) {
    switch (filter) {
        case AssetFilter::all:
            return kit::ui::localized("ALL");
        case AssetFilter::withoutGPS:
            return kit::ui::localized("WITHOUT_GPS_INFO");
        case AssetFilter::gpsOnly:
            return kit::ui::localized("WITH_GPS_INFO");
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast; it yields
    // an empty title.
    return {};
}

std::string assetFilterAnalyticsValue(AssetFilter filter) {
    switch (filter) {
        case AssetFilter::all:
            return "all";
        case AssetFilter::withoutGPS:
            return "withoutGPS";
        case AssetFilter::gpsOnly:
            return "gpsOnly";
    }
    // Same fallback as the title: an unknown value reports an empty string.
    return {};
}

bool assetFilterKeeps(AssetFilter filter, const kit::photos::Asset& asset) {
    switch (filter) {
        case AssetFilter::all:
            return true;
        case AssetFilter::withoutGPS:
            return !asset.location.has_value();
        case AssetFilter::gpsOnly:
            return asset.location.has_value();
    }
    // An unknown filter value keeps the asset, as all does.
    return true;
}
