/*
 * Builds the photos screen by hand in loadView, places every child in layoutViews whenever the
 * root resizes, and binds the view model's streams in viewDidLoad, which relies on loadView having
 * created the children. Grid content flows from model->section through the CollectionAdapter. A
 * copy of the first section's cell models is kept in cells_, so a selected index can run that
 * cell's onSelected. Actions from the model become router navigations in perform. The
 * subscriptions live in bag_, which the destructor empties before the members are destroyed.
 */
#include "lumora/Scenes/Location/Photos/LocationPhotosController.h"

#include <QEvent>
#include <QLabel>
#include <cmath>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/Location/Photos/PhotoPreviewCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Views/GridMessages.h"

namespace {

// The bar sits in the middle of the band the grid leaves free above its first row.
constexpr int kFiltersTop =
    (LocationPhotosFlowLayout::kTopInset - static_cast<int>(FiltersViewHosting::kFullHeight)) / 2;

// Each section becomes a grid section keyed by its model string. Each cell becomes an item keyed
// by its identity, whose configure lambda holds a copy of the cell model and applies it to
// whichever view is reused for it.
std::vector<kit::ui::Section> gridSections(const std::vector<LocationPhotosSection>& sections) {
    std::vector<kit::ui::Section> result;
    for (const auto& section : sections) {
        kit::ui::Section grid;
        grid.identity = QString::fromStdString(section.model);
        grid.items.reserve(section.items.size());
        for (const auto& cell : section.items) {
            grid.items.push_back(kit::ui::Item::make<PhotoPreviewCollectionCell>(
                QString::fromStdString(cell.identity),
                [cell](PhotoPreviewCollectionCell& view) { view.setCellModel(cell); }));
        }
        result.push_back(std::move(grid));
    }
    return result;
}

}  // namespace

LocationPhotosController::LocationPhotosController() = default;

LocationPhotosController::~LocationPhotosController() {
    // The bindings call back into this screen: end them before its members go.
    bag_.clear();
    // The adapter is dropped as well, since it holds the section subscription whose doOnNext
    // writes cells_.
    adapter_.reset();
}

QAbstractScrollArea* LocationPhotosController::collectionView() const {
    return collectionView_;
}

PhotoPreviewCollectionCell* LocationPhotosController::cellAt(int item) const {
    // Looks only in section 0. Returns null when there is no grid or the view there is not a
    // PhotoPreviewCollectionCell.
    return collectionView_
               ? dynamic_cast<PhotoPreviewCollectionCell*>(collectionView_->cellAt({0, item}))
               : nullptr;
}

void LocationPhotosController::loadView() {
    auto* root = new QWidget;
    kit::ui::setBackgroundColor(root, kit::ui::namedColor("systemBackground"));
    // Watching the root sends its resizes to eventFilter, which re-runs layoutViews.
    root->installEventFilter(this);

    collectionView_ = new kit::ui::CollectionView(root);
    layout_.install(*collectionView_);

    filtersView_ = new FiltersViewHosting(root);
    // Changing the bar's height constant re-runs layoutViews, which reads the constant back to
    // size the bar.
    filtersHeight_ = HeightConstraint([this](double) { layoutViews(); });
    filtersHeight_.setConstant(FiltersViewHosting::kFullHeight);

    blurCoverView_ = new QWidget(root);
    QColor cover = kit::ui::namedColor("systemBackground");
    cover.setAlphaF(0.85);
    kit::ui::setBackgroundColor(blurCoverView_, cover);
    // Stays hidden until loadingContent reports true.
    blurCoverView_->hide();

    activity_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::large, root);
    activity_->setHidesWhenStopped(true);

    noAccessLabel_ = makeGridMessageLabel("NEED_AUTHORISATION_FOR_PHOTO_LIBRARY", root);
    auto* settings = makeGridMessageButton("GO_TO_SETTINGS", root);
    // Hidden until photoLibraryAuthorised reports false.
    settings->hide();
    goToSettingsButton_ = settings;
    noContentLabel_ = makeGridMessageLabel("NO_PHOTOS_WITH_LOCATION", root);

    setView(root);
}

bool LocationPhotosController::eventFilter(QObject* watched, QEvent* event) {
    // The grid's layout follows the new width on the resize itself.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) layoutViews();
    return kit::ui::ViewController::eventFilter(watched, event);
}

void LocationPhotosController::layoutViews() {
    // setConstant in loadView already calls back here before setView, so this returns until the
    // view is loaded.
    if (!isViewLoaded() || !collectionView_) return;
    const int width = view()->width();
    const int height = view()->height();
    collectionView_->setGeometry(0, 0, width, height);
    // With a 50-point bar, kFiltersTop is (90 - 50) / 2 = 20. A fractional height such as 49.6 is
    // rounded to 50.
    filtersView_->setGeometry(0, kFiltersTop, width,
                              static_cast<int>(std::lround(filtersHeight_.constant())));
    blurCoverView_->setGeometry(0, 0, width, height);
    const QSize spinner = activity_->sizeHint();
    activity_->setGeometry(
        QRect(QPoint((width - spinner.width()) / 2, (height - spinner.height()) / 2), spinner));
    // With a height of 600, this label spans 210 to 290, the settings button starts at 300, and
    // the no-content label spans 270 to 330.
    noAccessLabel_->setGeometry(32, height / 2 - 90, width - 64, 80);
    // The settings button is never smaller than 200 by 44.
    const QSize settings = goToSettingsButton_->sizeHint().expandedTo(QSize(200, 44));
    goToSettingsButton_->setGeometry((width - settings.width()) / 2, height / 2, settings.width(),
                                     settings.height());
    noContentLabel_->setGeometry(32, height / 2 - 30, width - 64, 60);
}

void LocationPhotosController::viewDidLoad() {
    // The spinner runs from load, before any loading value arrives; without a view model it keeps
    // spinning.
    activity_->startAnimating();
    layoutViews();
    if (!viewModel) return;
    // A shared copy of the model, captured by the key-intent lambda so the model lives as long as
    // the adapter.
    const auto model = viewModel;

    model->loadingContent
        .subscribe([this](bool loading) {
            blurCoverView_->setVisible(loading);
            if (loading)
                activity_->startAnimating();
            else
                activity_->stopAnimating();
        })
        .disposed(bag_);
    model->photoLibraryAuthorised
        .subscribe([this](bool granted) {
            noAccessLabel_->setHidden(granted);
            goToSettingsButton_->setHidden(granted);
            // Nothing loads without access, so nothing would stop the spinner.
            if (!granted) activity_->stopAnimating();
        })
        .disposed(bag_);
    model->noContent.subscribe([this](bool empty) { noContentLabel_->setVisible(empty); })
        .disposed(bag_);

    // The filter is fixed here, and the compact bar does nothing.
    bindFilters(model->selectedAlbumName, model->selectedFilter, {}, [this] {
        if (router) router->navigate(LocationPhotosSegue::toAlbumsList());
    }).disposed(bag_);
    filtersView_->setOnCompactTap({});

    adapter_ = std::make_unique<kit::ui::CollectionAdapter>(
        collectionView_,
        model->section
            .doOnNext([this](const std::vector<LocationPhotosSection>& sections) {
                // Only the first section's items are kept, so a selection is looked up by item
                // index alone. An empty list clears the copy.
                cells_ = sections.empty() ? std::vector<PhotoPreviewCollectionCellViewModel>{}
                                          : sections.front().items;
            })
            .map(gridSections),
        [model](const kit::ui::CollectionKeyIntent& intent) {
            if (model->keyIntent) model->keyIntent(intent);
        });
    collectionView_->onSelected = [this](const kit::ui::IndexPath& path, const kit::ui::Item&) {
        // The bounds check ignores a selection whose index is past the cells last received.
        if (path.item >= 0 && std::size_t(path.item) < cells_.size() &&
            cells_[path.item].onSelected)
            cells_[path.item].onSelected();
    };

    model->actions
        .subscribe([this](const LocationPhotosViewModel::Action& action) { perform(action); })
        .disposed(bag_);

    // With this as the context object, Qt drops the connection when the screen is destroyed.
    QObject::connect(goToSettingsButton_, &QAbstractButton::clicked, this, [this] {
        if (openSettings) openSettings();
    });
    // Above the grid and its cover, in the order they stack.
    filtersView_->raise();
    blurCoverView_->raise();
    activity_->raise();
    noAccessLabel_->raise();
    goToSettingsButton_->raise();
    noContentLabel_->raise();
}

void LocationPhotosController::perform(const LocationPhotosViewModel::Action& action) {
    std::visit(
        [this](const LocationPhotosViewModel::Action::GoToPreview& preview) {
            // Without a router the preview request is dropped.
            if (!router) return;
            router->navigate(LocationPhotosSegue::toPhotoLocationPreview(
                PhotoPreviewViewModel::Configuration{preview.asset, preview.handler}));
        },
        action.request);
}
