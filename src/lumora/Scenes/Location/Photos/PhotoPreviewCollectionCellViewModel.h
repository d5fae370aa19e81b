// One photo of the photos source's grid: its thumbnail and what a tap on it does.
// Plain value; the image stream delivers on the main thread, onSelected is called there.
#pragma once

#include <functional>
#include <string>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "rx/Observable.h"

struct PhotoPreviewCollectionCellViewModel {
    // The asset's local identifier: the grid keeps a cell per identity across updates.
    std::string identity;
    // A null image stands for the "gallery_placeholder" picture.
    rx::Observable<AssetImagePtr> image;
    std::function<void()> onSelected;
};
