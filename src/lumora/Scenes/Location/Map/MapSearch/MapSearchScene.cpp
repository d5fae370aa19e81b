/*
 * Wires the map search into the container. Its context is registered as the use cases, and its
 * view model is built from those use cases and the configuration the container holds. The
 * "MapSearch" screen's setup fills in the view model and a reachability stream, which can come
 * from a tagged network stream or the process-wide one.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchScene.h"

#include "di/Container.h"
#include "lumora/Library/Reachability.h"
#include "lumora/Platform/MapSearch/MapSearchCompleter.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchContext.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchViewModel.h"

rx::Observable<bool> mapSearchReachability(rx::Observable<bool> network,
                                           std::function<bool()> answersOffline) {
    // Deferred, so answersOffline is asked again at each subscription rather than once at setup.
    // When it returns true the screen sees a single true; otherwise it sees the network stream.
    return rx::Observable<bool>::deferred([network, answersOffline] {
        if (answersOffline && answersOffline()) return rx::Observable<bool>::just(true);
        return network;
    });
}

void registerMapSearchScene(di::Container& container) {
    container.autoRegister<MapSearchContext, MapSearchRepositoryType>(di::Scope::perRequest)
        .implements<MapSearchUseCases>();
    container.registerFactory<MapSearchViewModel>(
        di::Scope::perRequest, [](di::Resolver& resolver) {
            auto useCases = resolver.require<MapSearchUseCases>();
            return std::make_shared<MapSearchViewModel>(
                std::move(useCases), *resolver.require<MapSearchViewModel::Configuration>());
        });
    container.registerScreen<MapSearchController>(
        "MapSearch", [](MapSearchController& controller, di::Container& from) {
            auto viewModel = from.resolve<MapSearchViewModel>();
            // Without a view model the controller keeps its defaults and gets no reachability
            // stream either.
            if (!viewModel) return;
            controller.viewModel = viewModel.value();

            auto network = from.resolve<rx::Observable<bool>>(kNetworkReachabilityTag);
            std::function<bool()> answersOffline;
            // With no completer, answersOffline stays empty and the network stream passes through
            // unchanged.
            if (auto completer = from.resolve<MapSearchCompleter>()) {
                answersOffline = [completer = completer.value()] {
                    return completer->answersOffline();
                };
            }
            controller.isInternetReachable = mapSearchReachability(
                network ? *network.value() : isInternetReachable(), std::move(answersOffline));
        });
}
