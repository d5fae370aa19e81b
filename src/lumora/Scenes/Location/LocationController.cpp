/*
 * Runs the location screen. loadView creates the segmented control, the source container, the
 * confirm bar, a spinner and a batch progress cover, and the event filter lays them out on each
 * resize. viewDidLoad fills the control's titles, binds the confirm action's enabled state to
 * whether a location is selected, and routes each picked segment through the router, starting with
 * the index current at subscription. Confirming asks in an alert. Agreeing runs a single update
 * behind the spinner or a batch update behind the progress cover; success opens the finish screen,
 * and failure shows an error alert. Subscriptions live in bag_.
 */
#include "lumora/Scenes/Location/LocationController.h"

#include <QEvent>
#include <QWidget>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "lumora/Views/BatchProgressView.h"
#include "lumora/Views/ConfirmSelection.h"
#include "rx/MainScheduler.h"

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The control's index now, then each index the user picks.
rx::Observable<int> selectedIndex(kit::ui::SegmentedControl* control) {
    // Emits the current index as soon as it is subscribed, then each new index. Disposing the
    // subscription disconnects from the signal.
    return rx::Observable<int>::create([control](rx::Observer<int> observer) {
        observer.onNext(control->selectedIndex());
        auto connection =
            QObject::connect(control, &kit::ui::SegmentedControl::selectedIndexChanged, control,
                             [observer](int index) { observer.onNext(index); });
        return rx::Disposable([connection] { QObject::disconnect(connection); });
    });
}

}  // namespace

LocationController::LocationController() = default;

LocationController::~LocationController() {
    // The bindings call back into this screen: end them before its members go.
    bag_.clear();
}

// Null once the alert has been dismissed and released, since only a weak reference is kept here.
kit::ui::AlertController* LocationController::presentedAlert() const {
    return alert_.lock().get();
}

void LocationController::loadView() {
    auto* root = new QWidget;
    kit::ui::setBackgroundColor(root, kit::ui::namedColor("systemBackground"));
    // Filtering the root's resizes is what triggers layoutViews.
    root->installEventFilter(this);

    segmented_ = new kit::ui::SegmentedControl({}, root);

    sourceContainer_ = new QWidget(root);
    sourceContainer_->setObjectName(QStringLiteral("sourceContainer"));
    // Filtered so that whatever source screen is embedded follows the container's size.
    sourceContainer_->installEventFilter(this);

    confirmSelectionView_ = new ConfirmSelectionHosting(root);

    activity_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::large, root);
    activity_->setHidesWhenStopped(true);

    batchProgress_ = new BatchProgressView(root);

    setView(root);
}

bool LocationController::eventFilter(QObject* watched, QEvent* event) {
    // Resizes can arrive before the view is loaded; those are ignored.
    if (event->type() == QEvent::Resize && isViewLoaded()) {
        if (watched == view()) layoutViews();
        // Whichever source is swapped in fills the container.
        if (watched == sourceContainer_) {
            for (QWidget* child :
                 sourceContainer_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                child->setGeometry(sourceContainer_->rect());
        }
    }
    // Passes every event on, so filtering never swallows one.
    return kit::ui::ViewController::eventFilter(watched, event);
}

void LocationController::layoutViews() {
    // Nothing to lay out before loadView has created the subviews.
    if (!segmented_) return;
    const int width = view()->width();
    const int height = view()->height();
    const int controlHeight = segmented_->sizeHint().height();
    segmented_->setGeometry(kControlMargin, kControlMargin, width - 2 * kControlMargin,
                            controlHeight);
    // For example, with a 12 margin and a 32-high control, the container starts at 56. Its height
    // is the rest minus the 66-high confirm bar, never below 0.
    const int top = kControlMargin * 2 + controlHeight;
    sourceContainer_->setGeometry(0, top, width, std::max(0, height - top - kConfirmBarHeight));
    confirmSelectionView_->setGeometry(
        QRect(0, height - kConfirmBarHeight, width, kConfirmBarHeight).adjusted(16, 4, -16, -8));
    const QSize spinner = activity_->sizeHint();
    activity_->setGeometry(
        QRect(QPoint((width - spinner.width()) / 2, (height - spinner.height()) / 2), spinner));
    activity_->raise();
}

void LocationController::viewDidLoad() {
    setTitle(text("CHOOSE_LOCATION"));
    Analytics::log(LocationEvent::shown());

    navigationItem().setHidesBackButton(true);
    // Held weakly, so a back tap after the screen has gone does nothing.
    std::weak_ptr<kit::ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(
        {{},
         kit::ui::tintedSymbolImage("back_with_background", kit::ui::namedColor("secondaryLabel")),
         [weak] {
             auto self = weak.lock();
             if (!self) return;
             Analytics::log(LocationEvent::backButtonClicked());
             if (auto* navigation = self->navigationController())
                 navigation->popViewController(true);
         }});

    QStringList titles;
    // Titles follow kSources order; source(index) maps a picked index back to its source.
    for (auto source : LocationViewModel::kSources)
        titles << text(LocationViewModel::titleKey(source));
    segmented_->setTitles(titles);
    segmented_->setSelectedIndex(0);
    layoutViews();
    // Without a view model the control shows titles, but no source is embedded and the confirm bar
    // is not bound.
    if (!viewModel) return;

    confirmSelectionView_->setActionName(text("UPDATE_PHOTOS"));
    confirmSelectionView_->setSelectedImages(viewModel->selectedImages);
    confirmSelectionView_->setOnConfirmTap([this] { confirm(); });
    // Errors read as no selection, and distinctUntilChanged only passes real changes to the
    // confirm action.
    viewModel->embedScreenConfiguration.selectedLocation
        .map([](const std::optional<Location>& location) { return location.has_value(); })
        .catchAndReturn(false)
        .distinctUntilChanged()
        .subscribe([this](bool selected) { confirmSelectionView_->setIsActionEnabled(selected); })
        .disposed(bag_);

    // selectedIndex emits the current index 0 at once, so the first source is embedded on load.
    selectedIndex(segmented_)
        .subscribe([this](int index) {
            // Indexes with no matching source are ignored.
            if (auto source = LocationViewModel::source(index)) switchSource(*source);
        })
        .disposed(bag_);
    // Keeps the confirm bar and spinner above the container and whatever is embedded in it.
    confirmSelectionView_->raise();
    activity_->raise();
}

void LocationController::switchSource(LocationViewModel::Source source) {
    // Logged even when there is no router.
    Analytics::log(LocationEvent::switchSource(source));
    if (!router) return;
    const auto& configuration = viewModel->embedScreenConfiguration;
    // Every segue receives the same embed configuration, so the sources share one selection.
    switch (source) {
        case LocationViewModel::Source::map:
            router->navigate(LocationSegue::toMap(configuration));
            break;
        case LocationViewModel::Source::list:
            router->navigate(LocationSegue::toList(configuration));
            break;
        case LocationViewModel::Source::photos:
            router->navigate(LocationSegue::toPhotos(configuration));
            break;
    }
}

void LocationController::confirm() {
    const auto count = std::int64_t(viewModel->selectedImages.size());
    Analytics::log(LocationEvent::updateLocationClicked(count));
    // The alert title is formatted with the number of selected images.
    auto alert = std::make_shared<kit::ui::AlertController>(
        QString::fromStdString(kit::ui::localizedFormat("UPDATE_LOCATION_ALERT_TITLE", count)),
        QString());
    // An answer arriving after the screen has gone does nothing.
    std::weak_ptr<kit::ui::ViewController> weak = weak_from_this();
    alert->addAction({text("UPDATE"), kit::ui::AlertActionStyle::normal, [weak] {
                          // The weak pointer is cast back to this controller's type to reach
                          // update.
                          if (auto self = std::static_pointer_cast<LocationController>(weak.lock()))
                              self->update();
                      }});
    alert->addAction({text("CANCEL"), kit::ui::AlertActionStyle::cancel, [weak] {
                          if (weak.lock()) Analytics::log(LocationEvent::updateLocationCanceled());
                      }});
    showAlert(std::move(alert));
}

void LocationController::update() {
    Analytics::log(LocationEvent::updateLocationConfirmed());
    if (viewModel->updatesInBatch) {
        updateInBatch();
        return;
    }
    // A single update shows the spinner and disables the action, so it cannot start twice.
    activity_->startAnimating();
    activity_->raise();
    confirmSelectionView_->setIsActionEnabled(false);
    // Results are observed on the main scheduler because the handlers touch widgets.
    viewModel->setLocationForSelectedAssets.observeOn(rx::mainScheduler())
        .subscribe(
            [this] {
                activity_->stopAnimating();
                // A single update reports no changed count.
                finishUpdate(std::nullopt);
            },
            [this](rx::Error error) {
                activity_->stopAnimating();
                showFailure(error);
                confirmSelectionView_->setIsActionEnabled(true);
            })
        .disposed(bag_);
}

void LocationController::updateInBatch() {
    confirmSelectionView_->setIsActionEnabled(false);
    // The cover starts at 0 of the selected count. setStopping(false) clears a Cancel left over
    // from an earlier batch.
    batchProgress_->setProgress({0, viewModel->selectedImages.size()});
    batchProgress_->setStopping(false);
    batchProgress_->setOnCancel([this] {
        // Cancel marks the cover as stopping and asks the view model to cancel, if it can.
        batchProgress_->setStopping(true);
        if (viewModel->cancelUpdate) viewModel->cancelUpdate();
    });
    batchProgress_->show();
    batchProgress_->raise();
    viewModel->setLocationForSelectedAssetsInBatch.observeOn(rx::mainScheduler())
        .subscribe(
            [this](const BatchEvent& event) {
                // Progress events only move the cover; any other event is the final BatchResult.
                if (const auto* progress = std::get_if<BatchProgress>(&event)) {
                    batchProgress_->setProgress(*progress);
                    return;
                }
                const auto& result = std::get<BatchResult>(event);
                batchProgress_->hide();
                confirmSelectionView_->setIsActionEnabled(true);
                // A failed batch also reports how many photos it had changed.
                if (result.error)
                    showFailure(result.error, result.count);
                else
                    finishUpdate(result.count);
            },
            [this](rx::Error error) {
                batchProgress_->hide();
                showFailure(error);
                confirmSelectionView_->setIsActionEnabled(true);
            })
        .disposed(bag_);
}

// Tells the opener, re-enables the action, then opens the finish screen for a location update with
// the changed count, if there is one.
void LocationController::finishUpdate(std::optional<BatchCount> changed) {
    if (viewModel->onLocationUpdateCompleted) viewModel->onLocationUpdateCompleted();
    confirmSelectionView_->setIsActionEnabled(true);
    if (!router) return;
    FinishViewModel::Configuration finish;
    finish.edit = EditType::update(EditScope::location);
    finish.changed = changed;
    std::weak_ptr<kit::ui::ViewController> weak = weak_from_this();
    // Once the finish screen is done, it returns to the navigation root if this screen still
    // exists.
    finish.doOnFinish = [weak] {
        auto self = weak.lock();
        if (auto* navigation = self ? self->navigationController() : nullptr)
            navigation->popToRootViewController(true);
    };
    router->navigate(LocationSegue::toFinish(std::move(finish)));
}

void LocationController::showFailure(const std::exception_ptr& error,
                                     std::optional<BatchCount> changed) {
    // The error's description is the title. A count text is the message only when a batch count is
    // given.
    auto alert = std::make_shared<kit::ui::AlertController>(
        QString::fromStdString(localizedDescription(error)),
        changed ? QString::fromStdString(batchCountText(*changed)) : QString());
    alert->addAction({text("OK"), kit::ui::AlertActionStyle::normal, {}});
    showAlert(std::move(alert));
}

void LocationController::showAlert(std::shared_ptr<kit::ui::AlertController> alert) {
    // Only a weak reference is kept here; present takes the alert.
    alert_ = alert;
    present(std::move(alert), true);
}
