// The map search's storyboard screen, presented over the map: builds the feature's environment
// and store on load, hosts the search view, and presents the feature's alerts. A chosen place
// goes to the view model's handler, then the screen closes itself. Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/AlertPresentation.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchHosting.h"
#include "rx/DisposeBag.h"
#include "rx/Observable.h"

class MapSearchViewModel;

namespace kit::ui {
class AlertController;
}

class MapSearchController : public kit::ui::ViewController {
public:
    using Store = MapSearch::Store;
    using LocalSearch = decltype(MapSearchEnvironment::localSearch);

    MapSearchController();
    ~MapSearchController() override;

    // Set by the screen's registration before the view loads.
    std::shared_ptr<MapSearchViewModel> viewModel;
    // Whether a search can be answered; never reporting keeps the feature's initial "reachable".
    rx::Observable<bool> isInternetReachable = rx::Observable<bool>::never();
    // Resolves a tapped suggestion; none keeps the environment's own, the maps kit's local search.
    LocalSearch localSearch;
    // Where the typing pause is timed; null is rx::mainScheduler().
    rx::SchedulerPtr debounceScheduler;

    // Null until the view has loaded, and without a view model.
    const std::shared_ptr<Store>& store() const { return store_; }
    MapSearchHosting* hosting() const { return hosting_; }
    MapSearch* searchView() const;
    // The alert now shown for the feature's state, if any.
    kit::ui::AlertController* presentedAlert() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

protected:
    void loadView() override;

private:
    void showAlert(const std::optional<MapSearchFeature::AlertState>& alert);

    std::shared_ptr<Store> store_;
    QPointer<MapSearchHosting> hosting_;
    FeatureAlert<store::NoAlertAction> alert_;
    rx::DisposeBag bag_;
};
