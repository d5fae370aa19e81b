// Everything the map search feature reaches outside itself. Built on the main thread;
// onSelectHandler and localSearch may be called from any thread.
#pragma once

#include <functional>
#include <memory>

#include "kit/maps/LocalSearch.h"
#include "lumora/Models/Location.h"
#include "lumora/Platform/MapSearch/MapSearchUseCases.h"
#include "rx/Observable.h"

class MapSearchUseCases : public virtual ObserveMapSearchUseCase,
                          public virtual SetMapSearchQueryUseCase {};

struct MapSearchEnvironment {
    std::shared_ptr<const MapSearchUseCases> useCases;
    // The application's internet reachability.
    rx::Observable<bool> isInternetReachable;
    // Takes the chosen coordinate to the map and closes the search.
    std::function<void(Location)> onSelectHandler;
    // Resolves a suggestion to its places: the maps kit's local search unless replaced.
    std::function<void(const kit::maps::SearchCompletion&, kit::maps::LocalSearch::Completion)>
        localSearch = [](const kit::maps::SearchCompletion& completion,
                         kit::maps::LocalSearch::Completion done) {
            kit::maps::LocalSearch(completion).start(std::move(done));
        };
};
