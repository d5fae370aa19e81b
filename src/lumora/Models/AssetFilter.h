// Which photos a grid shows by whether they carry a location. Plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/photos/Asset.h"

enum class AssetFilter { all, withoutGPS, gpsOnly };

// Every filter in the order the filter menu lists them.
const std::vector<AssetFilter>& allAssetFilters();
// The filter's localized title.
std::string assetFilterTitle(AssetFilter filter);
// "all", "withoutGPS" or "gpsOnly", as analytics reports it.
std::string assetFilterAnalyticsValue(AssetFilter filter);
// Only whether the asset has a location decides; its coordinate is never looked at.
bool assetFilterKeeps(AssetFilter filter, const kit::photos::Asset& asset);
