// The photos source's grid layout: the photo grid's four photos a row, below room for the
// filter bar. Main thread only.
#pragma once

#include "lumora/Scenes/PhotoLibrary/PhotoLibraryFlowLayout.h"

class LocationPhotosFlowLayout : public ItemsCountCollectionFlowLayout {
public:
    static constexpr int kTopInset = 90;

protected:
    int topInset() const override { return kTopInset; }
};
