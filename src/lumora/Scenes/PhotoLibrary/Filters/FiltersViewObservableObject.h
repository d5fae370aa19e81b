// What the filter bar shows and does: the chosen album and filter, and the actions the screen
// that shows the bar supplies. FiltersView redraws on every change. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lumora/Models/AssetFilter.h"
#include "rx/Observable.h"
#include "rx/PublishRelay.h"

class FiltersViewObservableObject {
public:
    const std::optional<std::string>& selectedAlbum() const { return selectedAlbum_; }
    void setSelectedAlbum(std::optional<std::string> album);

    const std::optional<AssetFilter>& selectedFilter() const { return selectedFilter_; }
    void setSelectedFilter(std::optional<AssetFilter> filter);

    const std::function<void()>& onSelectedAlbumTap() const { return onSelectedAlbumTap_; }
    void setOnSelectedAlbumTap(std::function<void()> action);

    // Without it the filter control is inert.
    const std::function<void(AssetFilter)>& setFilter() const { return setFilter_; }
    void setSetFilter(std::function<void(AssetFilter)> action);

    const std::function<void()>& onCompactTap() const { return onCompactTap_; }
    void setOnCompactTap(std::function<void()> action);

    // One value after every setter call, the value already stored.
    rx::Observable<rx::Unit> changes() const { return changes_.asObservable(); }

private:
    std::optional<std::string> selectedAlbum_;
    std::optional<AssetFilter> selectedFilter_;
    std::function<void()> onSelectedAlbumTap_;
    std::function<void(AssetFilter)> setFilter_;
    std::function<void()> onCompactTap_;
    rx::PublishRelay<rx::Unit> changes_;
};
