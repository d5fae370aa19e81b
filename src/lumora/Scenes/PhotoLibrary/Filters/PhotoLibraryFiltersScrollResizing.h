// Wires a filter bar to the photo grid beneath it: the bar shows the grid's album and filter,
// shrinks from 64 to 20 points as the grid scrolls, and scrolls the grid back to the top when
// tapped while compact. Adopted by the screens that show a grid under the bar. Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "lumora/Models/AssetFilter.h"
#include "rx/Disposable.h"
#include "rx/Observable.h"

class FiltersViewHosting;
class QAbstractScrollArea;
class QWidget;

// A height the screen's layout gives a view. The default applies each constant as the view's
// fixed height, rounded to whole pixels; a screen with its own layout passes its own function.
class HeightConstraint {
public:
    HeightConstraint() = default;
    explicit HeightConstraint(QWidget* view);
    explicit HeightConstraint(std::function<void(double)> apply);

    double constant() const { return constant_; }
    void setConstant(double constant);

private:
    double constant_ = 0;
    std::function<void(double)> apply_;
};

class PhotoLibraryFiltersScrollResizing {
public:
    static constexpr double kMinimumFiltersHeight = 20;

    virtual ~PhotoLibraryFiltersScrollResizing() = default;

    // The grid (a kit::ui::CollectionView in the app's screens).
    virtual QAbstractScrollArea* collectionView() const = 0;
    virtual FiltersViewHosting* filtersView() const = 0;
    virtual HeightConstraint& filtersViewHeightConstraint() = 0;

    // Hands the actions to the bar, binds the two streams to it (they deliver on the main
    // thread) and follows the grid's scrolling. Everything ends with the returned disposable.
    rx::Disposable bindFilters(rx::Observable<std::optional<std::string>> selectedAlbumName,
                               rx::Observable<AssetFilter> selectedFilter,
                               std::function<void(AssetFilter)> setFilter,
                               std::function<void()> onSelectedAlbumTap);

    // max(20, 64 - offsetY - insetTop), offsetY measured as a phone does: -insetTop at the top.
    static double filtersHeight(double contentOffsetY, double adjustedInsetTop);
    // The grid's offset in the terms above. Qt starts the scroll range at 0 below the viewport
    // margins, so the top is at minus the top margin.
    static double contentOffsetY(const QAbstractScrollArea& scrollArea);
    static double adjustedInsetTop(const QAbstractScrollArea& scrollArea);
    // Scrolls to the very top; animated on the animation scheduler (kit/ui/Animation.h).
    static void scrollToTop(QAbstractScrollArea* scrollArea, bool animated);
};
