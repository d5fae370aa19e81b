/*
 * Builds and runs the photo-picking screen. loadView creates every child of one root widget and
 * watches the root for resizes and key presses. layoutViews places all the children by hand from
 * the root's size and the filter bar's height constraint. viewDidLoad binds the view model's
 * streams to those children, gives the grid a CollectionAdapter fed from the model's sections, and
 * fixes the stacking order of the overlays. Cell taps and rightward pans select through the
 * onSelected actions of the cached first-section cell models. The right bar button switches
 * between Reset and Close as the selection changes.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryEvent.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/GridMessages.h"
#include "rx/CombineLatest.h"

namespace {

// Looks up a localized string by key and converts it for Qt.
QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// Maps each view-model section to a grid section. The section's model string becomes its identity,
// and each cell becomes a PhotoCollectionCell item keyed by the cell's identity, whose configure
// callback applies a captured copy of the cell model.
std::vector<kit::ui::Section> gridSections(const std::vector<PhotoGridSection>& sections) {
    std::vector<kit::ui::Section> result;
    for (const auto& section : sections) {
        kit::ui::Section grid;
        grid.identity = QString::fromStdString(section.model);
        grid.items.reserve(section.items.size());
        for (const auto& cell : section.items) {
            grid.items.push_back(kit::ui::Item::make<PhotoCollectionCell>(
                QString::fromStdString(cell.identity),
                [cell](PhotoCollectionCell& view) { view.setCellModel(cell); }));
        }
        result.push_back(std::move(grid));
    }
    return result;
}

}  // namespace

PhotoLibraryController::PhotoLibraryController() = default;

PhotoLibraryController::~PhotoLibraryController() {
    // The bindings call back into this screen: end them before its members go.
    bag_.clear();
    // Released in the destructor body, before any member is destroyed, since its section stream's
    // doOnNext writes cells_.
    adapter_.reset();
}

QAbstractScrollArea* PhotoLibraryController::collectionView() const {
    return collectionView_;
}

void PhotoLibraryController::loadView() {
    auto* root = new QWidget;
    kit::ui::setBackgroundColor(root, kit::ui::namedColor("systemBackground"));
    // The root's resizes and key presses reach eventFilter, which relayouts and handles Return.
    root->installEventFilter(this);

    collectionView_ = new kit::ui::CollectionView(root);
    layout_.install(*collectionView_);

    filtersView_ = new FiltersViewHosting(root);
    // The constraint's apply function relayouts from the stored constant. setConstant stores the
    // value before calling it, so a new height moves the bar, the indexing line and everything
    // else together.
    filtersHeight_ = HeightConstraint([this](double) { layoutViews(); });
    // Starts at the full 64-point height until the grid's offset is known.
    filtersHeight_.setConstant(FiltersViewHosting::kFullHeight);

    blurCoverView_ = new QWidget(root);
    QColor cover = kit::ui::namedColor("systemBackground");
    // While loading, the cover lays the background at 85% opacity over the grid.
    cover.setAlphaF(0.85);
    kit::ui::setBackgroundColor(blurCoverView_, cover);
    blurCoverView_->hide();

    activity_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::large, root);
    // Hides when stopped, so stopAnimating alone removes the spinner.
    activity_->setHidesWhenStopped(true);

    noAccessLabel_ = makeGridMessageLabel("NEED_AUTHORISATION_FOR_PHOTO_LIBRARY", root);
    goToSettingsButton_ = makeGridMessageButton("GO_TO_SETTINGS", root);
    goToSettingsButton_->hide();
    noContentLabel_ = makeGridMessageLabel("NO_PHOTOS", root);

    restrictedAccessView_ = new QWidget(root);
    kit::ui::setBackgroundColor(restrictedAccessView_, kit::ui::namedColor("systemGray6"));
    auto* banner = new QHBoxLayout(restrictedAccessView_);
    banner->setContentsMargins(16, 10, 12, 10);
    banner->setSpacing(12);
    restrictedAccessLabel_ = new QLabel(text("LIMITED_ACCESS_INFO"), restrictedAccessView_);
    restrictedAccessLabel_->setWordWrap(true);
    restrictedAccessLabel_->setFont(kit::ui::systemFont(13));
    // Stretch 1 lets the wrapped label take the width the button leaves.
    banner->addWidget(restrictedAccessLabel_, 1);
    restrictedAccessButton_ =
        makeGridMessageButton("LIMITED_ACCESS_ADD_FOLDERS", restrictedAccessView_);
    restrictedAccessButton_->setFont(kit::ui::systemFont(14, kit::ui::FontWeight::semibold));
    banner->addWidget(restrictedAccessButton_, 0, Qt::AlignVCenter);
    restrictedAccessView_->hide();

    indexingStatusLabel_ = new QLabel(root);
    indexingStatusLabel_->setAlignment(Qt::AlignCenter);
    indexingStatusLabel_->setFont(kit::ui::systemFont(12));
    QColor band = kit::ui::namedColor("systemGray6");
    band.setAlphaF(0.92);
    kit::ui::setBackgroundColor(indexingStatusLabel_, band);
    QPalette indexingPalette = indexingStatusLabel_->palette();
    indexingPalette.setColor(QPalette::WindowText, kit::ui::namedColor("TextSecondary"));
    indexingStatusLabel_->setPalette(indexingPalette);
    indexingStatusLabel_->hide();

    confirmSelectionView_ = new ConfirmSelectionHosting(root);
    confirmSelectionView_->hide();

    setView(root);
}

bool PhotoLibraryController::eventFilter(QObject* watched, QEvent* event) {
    // Resizes of the root relayout every child, since none of them sits in a layout.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) layoutViews();
    // Return that no control took (the grid leaves it) confirms the selection, as the bar does.
    if (event->type() == QEvent::KeyPress && isViewLoaded() && watched == view() &&
        kit::ui::isReturnKey(static_cast<QKeyEvent*>(event)) && confirmBarShown_) {
        confirmSelectionView_->confirm();
        return true;
    }
    return kit::ui::ViewController::eventFilter(watched, event);
}

QRect PhotoLibraryController::confirmBarFrame() {
    const QSize size = view()->size();
    // The bottom band of kConfirmBarHeight, inset 16 on each side, 4 at the top and 8 at the
    // bottom.
    const QRect band(0, size.height() - kConfirmBarHeight, size.width(), kConfirmBarHeight);
    return band.adjusted(16, 4, -16, -8);
}

QRect PhotoLibraryController::restrictedAccessFrame() {
    const QSize size = view()->size();
    // Tall enough for the wrapped text at the full width, and at least 56.
    // restrictedAccessToBottom_ lifts the banner above the confirm bar while that bar shows.
    const int height = std::max(56, restrictedAccessView_->layout()->heightForWidth(size.width()));
    return QRect(0, size.height() - restrictedAccessToBottom_ - height, size.width(), height);
}

void PhotoLibraryController::layoutViews() {
    // Reached from the height constraint and from resize events, which can come before the views
    // exist.
    if (!isViewLoaded() || !collectionView_) return;
    const int width = view()->width();
    const int height = view()->height();
    collectionView_->setGeometry(0, 0, width, height);
    // The bar takes the rounded constant as its height, and the indexing line sits right under it,
    // so both move as the grid scrolls.
    const int filtersHeight = int(std::lround(filtersHeight_.constant()));
    filtersView_->setGeometry(0, 0, width, filtersHeight);
    indexingStatusLabel_->setGeometry(0, filtersHeight, width, kIndexingStatusHeight);
    blurCoverView_->setGeometry(0, 0, width, height);
    const QSize spinner = activity_->sizeHint();
    activity_->setGeometry(
        QRect(QPoint((width - spinner.width()) / 2, (height - spinner.height()) / 2), spinner));
    // The no-access message sits just above the centre, and the settings button starts at the
    // centre, at least 200 × 44.
    noAccessLabel_->setGeometry(32, height / 2 - 90, width - 64, 80);
    const QSize settings = goToSettingsButton_->sizeHint().expandedTo(QSize(200, 44));
    goToSettingsButton_->setGeometry((width - settings.width()) / 2, height / 2, settings.width(),
                                     settings.height());
    noContentLabel_->setGeometry(32, height / 2 - 30, width - 64, 60);
    confirmSelectionView_->setGeometry(confirmBarFrame());
    restrictedAccessView_->setGeometry(restrictedAccessFrame());
}

void PhotoLibraryController::viewDidLoad() {
    Analytics::log(PhotoLibraryEvent::shown());
    setTitle(text("SELECT_PHOTOS"));
    activity_->startAnimating();
    // Starts with Close, the button for an empty selection.
    updateRightBarItem(false);
    layoutViews();
    // Without a view model the screen keeps its spinner and binds nothing.
    if (!viewModel) return;
    const auto model = viewModel;

    confirmSelectionView_->setActionName(text("CONFIRM_SELECTED"));
    // The opener hears of the selection only once the grid is gone.
    confirmSelectionView_->setOnConfirmTap(
        [this, model] { dismiss(true, [model] { model->confirmSelection(); }); });
    model->selectedImages
        .subscribe([this](const std::vector<AssetImagePtr>& images) {
            // The confirm bar shows only while at least one image is selected; the same flag gates
            // Return in eventFilter.
            confirmBarShown_ = !images.empty();
            confirmSelectionView_->setSelectedImages(images);
            confirmSelectionView_->setVisible(confirmBarShown_);
            // Raised on each change, so the bar stays above the overlays stacked later.
            confirmSelectionView_->raise();
            updateRightBarItem(confirmBarShown_);
        })
        .disposed(bag_);

    // Pairs limited access with an empty selection. distinctUntilChanged stops a selection change
    // that keeps the same emptiness, such as one image becoming two, from rerunning the banner
    // animation.
    rx::combineLatest(
        model->photoLibraryAuthorised, model->selectedImages,
        [](PhotoLibraryPermission permission, const std::vector<AssetImagePtr>& images) {
            return std::make_pair(permission == PhotoLibraryPermission::limited, images.empty());
        })
        .distinctUntilChanged()
        .subscribe([this](const std::pair<bool, bool>& state) {
            updateRestrictedAccess(state.first, state.second);
        })
        .disposed(bag_);

    // Pans on the grid's viewport select photos by dragging; see handlePan.
    panGesture_ = new kit::ui::PanGestureRecognizer(
        collectionView_->viewport(),
        [this](kit::ui::PanGestureRecognizer& pan) { handlePan(pan); });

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
        .subscribe([this](PhotoLibraryPermission permission) {
            const bool granted = isAccessGranted(permission);
            noAccessLabel_->setHidden(granted);
            goToSettingsButton_->setHidden(granted);
            // Nothing loads without access, so nothing would stop the spinner.
            if (!granted) activity_->stopAnimating();
        })
        .disposed(bag_);
    model->noContent.subscribe([this](bool empty) { noContentLabel_->setVisible(empty); })
        .disposed(bag_);
    model->indexingStatus
        .subscribe([this](const std::optional<std::string>& status) {
            indexingStatusLabel_->setText(status ? QString::fromStdString(*status) : QString());
            indexingStatusLabel_->setVisible(status.has_value());
            // The first row moves below the line rather than under it.
            const int line = status ? kIndexingStatusHeight : 0;
            // Re-prepares the grid layout only when the line's height changes, not on each new
            // status text.
            if (layout_.lineBelowFilters() != line) {
                layout_.setLineBelowFilters(line);
                layout_.prepare(*collectionView_);
            }
        })
        .disposed(bag_);

    // Album taps go to the albums list through the router, if one is set.
    bindFilters(model->selectedAlbumName, model->selectedFilter, model->setFilter, [this] {
        if (router) router->navigate({PhotoLibrarySegue::Kind::toAlbumsList});
    }).disposed(bag_);

    adapter_ = std::make_unique<kit::ui::CollectionAdapter>(
        collectionView_,
        model->section
            .doOnNext([this](const std::vector<PhotoGridSection>& sections) {
                // Caches the first section's cell models, so taps and pans can reach their
                // onSelected by item index; other sections are never looked up.
                cells_ = sections.empty() ? std::vector<PhotoCollectionCellViewModel>{}
                                          : sections.front().items;
            })
            .map(gridSections),
        [model](const kit::ui::CollectionKeyIntent& intent) {
            if (model->keyIntent) model->keyIntent(intent);
        });
    collectionView_->onSelected = [this](const kit::ui::IndexPath& path, const kit::ui::Item&) {
        // The bounds check skips an index that the cached models don't cover.
        if (path.item >= 0 && std::size_t(path.item) < cells_.size() &&
            cells_[path.item].onSelected)
            cells_[path.item].onSelected();
    };

    QObject::connect(goToSettingsButton_, &QAbstractButton::clicked, this, [this] {
        if (openSettings) openSettings();
    });
    QObject::connect(restrictedAccessButton_, &QAbstractButton::clicked, this, [this] {
        if (presentLimitedLibraryPicker) presentLimitedLibraryPicker(*this);
    });
    // Above the grid and its cover, in the order they stack.
    filtersView_->raise();
    blurCoverView_->raise();
    // Progress stays readable while the cover hides a grid that is still filling.
    indexingStatusLabel_->raise();
    activity_->raise();
    noAccessLabel_->raise();
    goToSettingsButton_->raise();
    noContentLabel_->raise();
    restrictedAccessView_->raise();
    // Raised last, so the confirm bar stays on top of everything.
    confirmSelectionView_->raise();
}

void PhotoLibraryController::updateRightBarItem(bool hasSelection) {
    if (hasSelection) {
        kit::ui::BarButtonItem reset{
            text("RESET"), {}, [this] {
                Analytics::log(PhotoLibraryEvent::resetClicked());
                // Reset clears the selection through the view model, if there is one.
                if (viewModel)
                    viewModel->processCommand(PhotoLibraryViewModel::Command::resetSelection);
            }};
        reset.toolTip = text("TOOLTIP_RESET_SELECTION");
        navigationItem().setRightBarButtonItem(std::move(reset));
        return;
    }
    kit::ui::BarButtonItem close{text("CLOSE"), {}, [this] {
                                     Analytics::log(PhotoLibraryEvent::closeClicked());
                                     if (viewModel) viewModel->onClose();
                                     // Close tells the view model first and then dismisses the
                                     // screen.
                                     dismiss(true);
                                 }};
    close.toolTip = text("TOOLTIP_CLOSE");
    close.cancel = true;
    navigationItem().setRightBarButtonItem(std::move(close));
}

void PhotoLibraryController::updateRestrictedAccess(bool limited, bool nothingSelected) {
    // With nothing selected the banner sits at the bottom; otherwise it sits kConfirmBarHeight up,
    // so the confirm bar doesn't cover it.
    restrictedAccessToBottom_ = nothingSelected ? 0 : kConfirmBarHeight;
    restrictedAccessView_->setVisible(limited);
    // The frame change is animated, so the banner moves rather than jumps as the confirm bar
    // appears or goes.
    kit::ui::animate(0.6, 0, 0.7, 0.5,
                     [this] { kit::ui::setFrame(restrictedAccessView_, restrictedAccessFrame()); });
}

void PhotoLibraryController::handlePan(kit::ui::PanGestureRecognizer& pan) {
    using State = kit::ui::PanGestureRecognizer::State;
    switch (pan.state()) {
        // Records where the pan began and forgets the last location and item, so the new pan
        // starts clean.
        case State::began:
            panStart_ = pan.location();
            lastPanLocation_.reset();
            lastPanItem_.reset();
            return;
        case State::ended:
        case State::cancelled:
            panStart_.reset();
            lastPanLocation_.reset();
            lastPanItem_.reset();
            return;
        case State::changed:
            break;
        case State::possible:
            return;
    }
    const QPoint location = pan.location();
    // A change at the same location as the last one does nothing.
    if (lastPanLocation_ == location) return;
    lastPanLocation_ = location;
    // Selects only after the pointer has moved more than kPanSelectionThreshold to the right of
    // the start; leftward and vertical drags never select.
    if (!panStart_ || location.x() <= panStart_->x() + kPanSelectionThreshold) return;
    const auto path = collectionView_->indexPathAt(location);
    // Skips the item handled last, so moving within one cell doesn't repeat its selection.
    if (!path || lastPanItem_ == path->item) return;
    lastPanItem_ = path->item;
    // The index is checked against the cached models before the action is called.
    if (std::size_t(path->item) < cells_.size() && cells_[path->item].onSelected)
        cells_[path->item].onSelected();
}
