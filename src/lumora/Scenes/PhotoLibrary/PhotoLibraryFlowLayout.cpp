/*
 * Sizes the grid's cells so that four squares and three 2-point gaps fill the viewport's width,
 * and applies those sizes again on every layout pass once install() has run.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryFlowLayout.h"

#include <cmath>

#include "kit/ui/CollectionView.h"

namespace {
constexpr int kSpacing = 2;
constexpr int kItemsPerRow = 4;
}  // namespace

void ItemsCountCollectionFlowLayout::install(kit::ui::CollectionView& collection) {
    // The hook captures this layout, so the layout must outlive the collection; calling prepare()
    // right away gives the first pass sizes too.
    collection.prepareLayout = [this](kit::ui::CollectionView& view) { prepare(view); };
    prepare(collection);
}

void ItemsCountCollectionFlowLayout::prepare(kit::ui::CollectionView& collection) const {
    // The side reads the insets of the previous pass, as the platform's flow layout does.
    const QMargins previous = collection.sectionInsets();
    const int width = collection.viewport()->width();
    const int gaps = kSpacing * (kItemsPerRow - 1);
    // Example: a width of 400 with previous insets of 5 and 5 and gaps of 6 gives floor(384 ×
    // 0.25) = 96, and a very narrow view still gets 1.
    const int side =
        std::max(1, int(std::floor((width - previous.left() - previous.right() - gaps) * 0.25)));
    collection.setItemSize(QSize(side, side));
    collection.setSpacing(kSpacing);
    collection.setSectionInsets(QMargins(5, topInset(), 5, 60));
}
