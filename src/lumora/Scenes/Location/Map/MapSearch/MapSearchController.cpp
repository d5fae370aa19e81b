/*
 * Builds the search screen in two steps. loadView makes a dimmed, full-size root that holds a
 * MapSearchHosting. viewDidLoad then runs only once a view model is set: it creates the feature's
 * store, subscribes to the store's alert state and puts a MapSearch on that store into the hosting
 * view. After the view appears, the search view sends onAppear and takes the keyboard. A chosen
 * location reaches the view model's handler on the main thread before the screen dismisses itself,
 * and Escape dismisses it too; both callbacks hold the screen weakly.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"

#include <QVBoxLayout>

#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchHosting.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchViewModel.h"
#include "rx/MainScheduler.h"

namespace {

using Feature = MapSearchFeature;

// Dims the map a little, so the search reads as on top of it.
constexpr int kBackdropAlpha = 40;

}  // namespace

MapSearchController::MapSearchController() = default;
MapSearchController::~MapSearchController() = default;

MapSearch* MapSearchController::searchView() const {
    return hosting_ ? hosting_->rootView() : nullptr;
}

kit::ui::AlertController* MapSearchController::presentedAlert() const {
    return alert_.shown();
}

void MapSearchController::loadView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An alpha of 40 out of 255 gives black at about 16% opacity over the map.
    QColor backdrop = kit::ui::namedColor("black");
    backdrop.setAlpha(kBackdropAlpha);
    kit::ui::setBackgroundColor(view, backdrop);
    hosting_ = new MapSearchHosting(view);
    layout->addWidget(hosting_);
    setView(view);
}

void MapSearchController::viewDidLoad() {
    // Without a view model there are no use cases to search with. If a store already exists, a
    // second call must not build another store or another search view.
    if (!viewModel || store_) return;
    MapSearchEnvironment environment;
    environment.useCases = viewModel->useCases;
    environment.isInternetReachable = isInternetReachable;
    // When left empty, the environment keeps its default, the maps kit's local search.
    if (localSearch) environment.localSearch = localSearch;
    // The feature may call from any thread; the handler and the dismissal belong to the main
    // thread, and nothing happens once this screen is gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    environment.onSelectHandler = [weak](Location location) {
        rx::mainScheduler()->schedule([weak, location] {
            auto self = std::static_pointer_cast<MapSearchController>(weak.lock());
            if (!self) return;
            if (self->viewModel && self->viewModel->setLocationHandler)
                self->viewModel->setLocationHandler(location);
            // This runs after the handler, so the location is handed over before the screen
            // closes.
            self->dismiss(true);
        });
    };
    // The store starts from a default State, so reachability reads true until the observation
    // started by OnAppear reports a value.
    store_ = std::make_shared<Store>(Feature::State{}, Feature(std::move(environment)).reducer());
    store_->observe(&Feature::State::alert)
        .subscribe([this](const std::optional<Feature::AlertState>& alert) { showAlert(alert); })
        .disposed(bag_);

    // debounceScheduler may be null; in that case the view times the typing pause on
    // rx::mainScheduler().
    auto* search = new MapSearch(store_, MapSearch::kCornerRadius, debounceScheduler);
    search->setOnCancel([weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    });
    hosting_->setRootView(search);
}

void MapSearchController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (auto* search = searchView()) search->appear();
}

void MapSearchController::showAlert(const std::optional<Feature::AlertState>& alert) {
    // The answer comes once the alert has faded out; this screen may be gone by then.
    std::weak_ptr<ViewController> weak = weak_from_this();
    alert_.show(*this, alert, [weak](store::PresentationAction<store::NoAlertAction> action) {
        auto self = std::static_pointer_cast<MapSearchController>(weak.lock());
        // The dismissal goes back to the store, whose withAlert wrapper clears state.alert.
        if (self && self->store_) self->store_->send(action);
    });
}
