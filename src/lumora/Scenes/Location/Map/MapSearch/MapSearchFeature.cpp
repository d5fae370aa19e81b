/*
 * Implements the map search reducer. Each edit stores the text at once, and only the debounced
 * action trims it, reads a typed coordinate and queries the repository, waiting for a single
 * result list when online. A tapped suggestion is resolved through the environment's local search,
 * while a tapped coordinate is selected directly; both paths end in CoordinateSelected, which
 * either calls the select handler or raises an error alert. Reachability comes from the
 * environment's observable once OnAppear is sent. Each long-running effect carries its own
 * CancelID, and emptying the field cancels the running search.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchFeature.h"

#include <ostream>

#include "lumora/Logger/SLogger.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/ErrorAlert.h"
#include "lumora/Scenes/Location/Map/MapSearch/TypedCoordinate.h"
#include "store/Action.h"

namespace {

using Feature = MapSearchFeature;
using Action = Feature::Action;
using Effect = store::Effect<Action>;

// Strips ASCII whitespace from both ends: "  48.1, 11.5\n" gives "48.1, 11.5". Text made only of
// whitespace gives the empty string.
std::string trimmed(const std::string& text) {
    constexpr const char* kWhitespace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    // The length runs from the first to the last non-whitespace character inclusive, hence the +1;
    // for "  ab " that is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

}  // namespace

MapSearchFeature::MapSearchFeature(MapSearchEnvironment environment)
    : environment_(std::move(environment)) {}

store::Reducer<Feature::State, Action> MapSearchFeature::reducer() const {
    return store::withAlert<Action>(&State::alert,
                                    [feature = *this](State& state, const Action& action) {
                                        return feature.reduce(state, action);
                                    });
}

Feature::AlertState MapSearchFeature::errorAlert(const rx::Error& error) {
    return errorAlertState<store::NoAlertAction>(error);
}

Effect MapSearchFeature::reduce(State& state, const Action& action) const {
    return std::visit(
        store::overloaded{
            // withAlert clears the alert once it has been dismissed.
            [](const store::PresentationAction<store::NoAlertAction>&) { return Effect::none(); },
            [&](const View& view) { return reduceView(state, view); },
            [&](const SetInternetReachable& reachable) {
                // This flag decides the branch in searchDebouncedQuery: whether to wait for a
                // response or only set the query.
                state.isInternetReachable = reachable.reachable;
                return Effect::none();
            },
            [&](const SearchQueryChanged& changed) {
                state.searchText = changed.text;
                // Non-empty text only updates searchText; the search itself waits for
                // SearchQueryChangeDebounced.
                if (!changed.text.empty()) return Effect::none();
                // An emptied field drops the suggestions and the coordinate row, and cancels any
                // search still waiting for its response.
                state.results.clear();
                state.rawCoordinate.reset();
                return Effect::cancel(CancelID::mapSearch);
            },
            [&](const SearchResponse& response) {
                if (response.error) {
                    // On failure the previous results stay as they were; only the alert is set.
                    state.alert = errorAlert(response.error);
                } else {
                    state.results = response.results;
                }
                return Effect::none();
            },
            [&](const CoordinateSelected& selected) {
                if (selected.error) {
                    state.alert = errorAlert(selected.error);
                } else if (environment_.onSelectHandler) {
                    // On success the handler receives a Location built from the coordinate.
                    // Without a handler, the selection has no effect.
                    environment_.onSelectHandler(Location::fromCoordinate(selected.coordinate));
                }
                return Effect::none();
            },
        },
        action);
}

Effect MapSearchFeature::reduceView(State& state, const View& action) const {
    return std::visit(
        store::overloaded{
            [&](const SearchResultTapped& tapped) { return resolve(tapped.completion); },
            [&](const CoordinateTapped& tapped) {
                // A typed coordinate skips resolution and goes through the same CoordinateSelected
                // path that resolved suggestions take.
                return Effect::send(CoordinateSelected{tapped.coordinate, nullptr});
            },
            [&](const OnAppear&) { return observeReachability(); },
            [&](const CleanUpSearchText&) {
                // This clears only the text; the results and rawCoordinate stay as they are until
                // the next SearchQueryChanged.
                state.searchText.clear();
                return Effect::none();
            },
            [&](const SearchQueryChangeDebounced&) { return searchDebouncedQuery(state); },
        },
        action);
}

Effect MapSearchFeature::searchDebouncedQuery(State& state) const {
    const std::string query = trimmed(state.searchText);
    // A query made only of whitespace changes nothing, so the previous results and coordinate row
    // stay.
    if (query.empty()) return Effect::none();
    // The coordinate row is recomputed on every non-empty debounced query, online or offline.
    state.rawCoordinate = typedCoordinate(query);
    const auto useCases = environment_.useCases;
    if (!state.isInternetReachable) {
        // When offline, only the repository's query is set and this effect sends no
        // SearchResponse.
        useCases->setMapSearchQuery(query);
        return Effect::none();
    }
    // Subscribed before the query is set: the offline completer answers while it is being set,
    // and a list that arrives with nobody listening is not replayed.
    auto responses = rx::Observable<Action>::create([useCases, query](rx::Observer<Action> o) {
        // take(1) ends the effect after the first result list that follows the query.
        auto subscription = useCases->mapSearchResults()
                                .take(1)
                                .map([](const Completions& results) -> Action {
                                    return SearchResponse{results, nullptr};
                                })
                                .subscribe(o);
        useCases->setMapSearchQuery(query);
        return subscription;
    });
    return Effect::fromObservable(std::move(responses),
                                  [](rx::Error error) -> Action {
                                      // A stream error becomes a SearchResponse carrying that
                                      // error and no results, which reduce turns into an alert.
                                      return SearchResponse{{}, error};
                                  })
        .cancellable(CancelID::mapSearch, true);
}

Effect MapSearchFeature::observeReachability() const {
    auto values =
        environment_.isInternetReachable.distinctUntilChanged()
            .catchError([](rx::Error error) {
                SLogger::error(
                    [&] { return "InternetReachable fail due to " + localizedDescription(error); });
                return rx::Observable<bool>::just(false);
            })
            .map([](const bool& reachable) -> Action { return SetInternetReachable{reachable}; });
    return Effect::fromObservable(std::move(values))
        .cancellable(CancelID::internetReachability, true);
}

Effect MapSearchFeature::resolve(const kit::maps::SearchCompletion& completion) const {
    // The copy lets the effect run without referring back to this feature.
    auto search = environment_.localSearch;
    auto selection = rx::Observable<Action>::create([search, completion](rx::Observer<Action> o) {
        search(completion, [o](std::vector<kit::maps::MapItem> items,
                               std::optional<kit::maps::MapError> error) {
            // Map-kit errors are logged unless the place was simply not found. Any error still
            // leads to the outcome chosen below.
            if (error && error->domain == kit::maps::kMapErrorDomain &&
                error->code != kit::maps::map_error::placemarkNotFound) {
                SLogger::error(
                    [&] { return "MKLocalSearch error: " + error->localizedDescription; });
            }
            // Only the first returned item is used. If it has no coordinate, or no items came
            // back, the selection fails with the location error.
            if (!items.empty() && items.front().placemark.coordinate) {
                o.onNext(CoordinateSelected{*items.front().placemark.coordinate, nullptr});
            } else {
                o.onNext(CoordinateSelected{
                    {}, std::make_exception_ptr(LumoraError::getLocationError())});
            }
            // Exactly one CoordinateSelected is sent per resolution, then the effect completes.
            o.onCompleted();
        });
        return rx::Disposable();
    });
    return Effect::fromObservable(std::move(selection)).cancellable(CancelID::searchSelected, true);
}

namespace {

std::ostream& operator<<(std::ostream& os, const kit::maps::Coordinate& c) {
    // This prints as "(48.1, 11.5)".
    return os << "(" << c.latitude << ", " << c.longitude << ")";
}

std::ostream& operator<<(std::ostream& os, const rx::Error& error) {
    // A null error prints as "success".
    return os << (error ? "error " + localizedDescription(error) : std::string("success"));
}

}  // namespace

// An example of the output is {searchText "ab", results [Cafe; ], rawCoordinate none, reachable
// 1}; the bool prints as 1 or 0.
std::ostream& operator<<(std::ostream& os, const MapSearchFeature::State& state) {
    os << "{searchText \"" << state.searchText << "\", results [";
    for (const auto& result : state.results) os << result.title << "; ";
    os << "], rawCoordinate ";
    if (state.rawCoordinate) {
        os << *state.rawCoordinate;
    } else {
        os << "none";
    }
    os << ", reachable " << state.isInternetReachable;
    if (state.alert) os << ", " << *state.alert;
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const MapSearchFeature::View& action) {
    return std::visit(
        store::overloaded{
            [&](const Feature::SearchResultTapped& a) -> std::ostream& {
                // A suggestion is identified in output by its title only.
                return os << "searchResultTapped(" << a.completion.title << ")";
            },
            [&](const Feature::CoordinateTapped& a) -> std::ostream& {
                return os << "coordinateTapped" << a.coordinate;
            },
            [&](const Feature::OnAppear&) -> std::ostream& { return os << "onAppear"; },
            [&](const Feature::CleanUpSearchText&) -> std::ostream& {
                return os << "cleanUpSearchText";
            },
            [&](const Feature::SearchQueryChangeDebounced&) -> std::ostream& {
                return os << "searchQueryChangeDebounced";
            },
        },
        action);
}

std::ostream& operator<<(std::ostream& os, const MapSearchFeature::Action& action) {
    return std::visit(
        store::overloaded{
            [&](const store::PresentationAction<store::NoAlertAction>&) -> std::ostream& {
                // The presentation action prints only as "alert", without its payload.
                return os << "alert";
            },
            [&](const Feature::View& a) -> std::ostream& { return os << "view(" << a << ")"; },
            [&](const Feature::SetInternetReachable& a) -> std::ostream& {
                return os << "setInternetReachable(" << a.reachable << ")";
            },
            [&](const Feature::SearchQueryChanged& a) -> std::ostream& {
                return os << "searchQueryChanged(\"" << a.text << "\")";
            },
            [&](const Feature::SearchResponse& a) -> std::ostream& {
                // Only the number of results is printed, not their titles.
                return os << "searchResponse(" << a.results.size() << " results, " << a.error
                          << ")";
            },
            [&](const Feature::CoordinateSelected& a) -> std::ostream& {
                return os << "coordinateSelected(" << a.coordinate << ", " << a.error << ")";
            },
        },
        action);
}
