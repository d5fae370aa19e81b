// One album of the album list: its title, its newest photo as a thumbnail and what choosing it
// does. Items are the same for list updates when their titles are. Plain value; the image
// stream delivers on the main thread.
#pragma once

#include <functional>
#include <string>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "rx/Observable.h"

struct AlbumsListCellViewModel {
    std::string title;
    // One value: the thumbnail, or null when it could not be made.
    rx::Observable<AssetImagePtr> image;
    std::function<void()> onSelected;

    const std::string& identity() const { return title; }
    friend bool operator==(const AlbumsListCellViewModel& a, const AlbumsListCellViewModel& b) {
        return a.title == b.title;
    }
};
