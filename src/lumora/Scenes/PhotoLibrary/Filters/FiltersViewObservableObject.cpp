/*
 * Each setter stores its value first and only then emits one empty change, so an observer reading
 * the getters on that change already sees the new value. No setter compares with the old value, so
 * storing the same value again still emits.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewObservableObject.h"

void FiltersViewObservableObject::setSelectedAlbum(std::optional<std::string> album) {
    selectedAlbum_ = std::move(album);
    changes_.accept({});
}

void FiltersViewObservableObject::setSelectedFilter(std::optional<AssetFilter> filter) {
    selectedFilter_ = filter;
    changes_.accept({});
}

void FiltersViewObservableObject::setOnSelectedAlbumTap(std::function<void()> action) {
    onSelectedAlbumTap_ = std::move(action);
    changes_.accept({});
}

void FiltersViewObservableObject::setSetFilter(std::function<void(AssetFilter)> action) {
    setFilter_ = std::move(action);
    changes_.accept({});
}

void FiltersViewObservableObject::setOnCompactTap(std::function<void()> action) {
    onCompactTap_ = std::move(action);
    changes_.accept({});
}
