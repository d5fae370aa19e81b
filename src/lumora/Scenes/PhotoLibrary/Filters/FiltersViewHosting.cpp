/*
 * Hosts the filter bar inside a plain widget that screens can lay out. The constructor makes one
 * shared model and a FiltersView over it. Each property getter and setter forwards straight to
 * that model, and every resize hands the bar this widget's whole rectangle. A setter here reaches
 * the bar only through the model's change stream, which the bar observes.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"

#include "lumora/Scenes/PhotoLibrary/Filters/FiltersView.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewObservableObject.h"

FiltersViewHosting::FiltersViewHosting(QWidget* parent)
    : QWidget(parent), model_(std::make_shared<FiltersViewObservableObject>()) {
    // The bar switches to its compact row below kCompactAppearanceHeight, which is 64 × 0.65 =
    // 41.6 points.
    view_ = new FiltersView(model_, kCompactAppearanceHeight, this);
    // Takes the current rect at once; later sizes arrive through resizeEvent.
    view_->setGeometry(rect());
}

FiltersViewHosting::~FiltersViewHosting() = default;

std::optional<std::string> FiltersViewHosting::selectedAlbum() const {
    return model_->selectedAlbum();
}

void FiltersViewHosting::setSelectedAlbum(std::optional<std::string> album) {
    model_->setSelectedAlbum(std::move(album));
}

std::optional<AssetFilter> FiltersViewHosting::selectedFilter() const {
    return model_->selectedFilter();
}

void FiltersViewHosting::setSelectedFilter(std::optional<AssetFilter> filter) {
    model_->setSelectedFilter(filter);
}

std::function<void()> FiltersViewHosting::onSelectedAlbumTap() const {
    return model_->onSelectedAlbumTap();
}

void FiltersViewHosting::setOnSelectedAlbumTap(std::function<void()> action) {
    model_->setOnSelectedAlbumTap(std::move(action));
}

std::function<void(AssetFilter)> FiltersViewHosting::setFilter() const {
    return model_->setFilter();
}

void FiltersViewHosting::setSetFilter(std::function<void(AssetFilter)> action) {
    model_->setSetFilter(std::move(action));
}

std::function<void()> FiltersViewHosting::onCompactTap() const {
    return model_->onCompactTap();
}

void FiltersViewHosting::setOnCompactTap(std::function<void()> action) {
    model_->setOnCompactTap(std::move(action));
}

QSize FiltersViewHosting::sizeHint() const {
    return view_->sizeHint();
}

QSize FiltersViewHosting::minimumSizeHint() const {
    // Zero, so the host never stops a layout from shrinking it; the screen decides the height and
    // the bar adapts to whatever it gets.
    return {0, 0};
}

void FiltersViewHosting::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}
