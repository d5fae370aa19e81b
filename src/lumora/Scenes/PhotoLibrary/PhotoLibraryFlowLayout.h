// The grid's flow layout: four square photos a row, 2 points apart, with room for the filter bar
// above and the confirm bar below. Main thread only.
#pragma once

namespace kit::ui {
class CollectionView;
}

class ItemsCountCollectionFlowLayout {
public:
    virtual ~ItemsCountCollectionFlowLayout() = default;

    // Makes this layout size `collection` on every layout pass; the layout must outlive it.
    void install(kit::ui::CollectionView& collection);
    void prepare(kit::ui::CollectionView& collection) const;

protected:
    virtual int topInset() const { return 0; }
};

// Leaves the full height of the filter bar free above the first row, and of a line below it
// while one shows.
class PhotoLibraryFlowLayout : public ItemsCountCollectionFlowLayout {
public:
    int lineBelowFilters() const { return lineBelowFilters_; }
    // Takes effect with the next prepare().
    void setLineBelowFilters(int height) { lineBelowFilters_ = height; }

protected:
    int topInset() const override { return 64 + lineBelowFilters_; }

private:
    int lineBelowFilters_ = 0;
};
