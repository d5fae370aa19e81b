// The map search's state machine: the typed text, the place suggestions, a typed coordinate
// offered as the first row, and the resolution of a tapped row to a coordinate. The reducer runs
// on the main thread only.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/maps/Coordinate.h"
#include "kit/maps/SearchCompletion.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchEnvironment.h"
#include "rx/Observer.h"
#include "store/Alert.h"
#include "store/Reducer.h"

class MapSearchFeature {
public:
    using Completions = std::vector<kit::maps::SearchCompletion>;
    using AlertState = store::AlertState<store::NoAlertAction>;

    enum class CancelID { internetReachability, mapSearch, searchSelected };

    struct State {
        std::optional<AlertState> alert;
        Completions results;
        // The coordinate recognised in the typed text.
        std::optional<kit::maps::Coordinate> rawCoordinate;
        std::string searchText;
        bool isInternetReachable = true;

        bool operator==(const State&) const = default;
    };

    // What the screen sends.
    struct SearchResultTapped {
        kit::maps::SearchCompletion completion;
        bool operator==(const SearchResultTapped&) const = default;
    };
    struct CoordinateTapped {
        kit::maps::Coordinate coordinate;
        bool operator==(const CoordinateTapped&) const = default;
    };
    struct OnAppear {
        bool operator==(const OnAppear&) const = default;
    };
    struct CleanUpSearchText {
        bool operator==(const CleanUpSearchText&) const = default;
    };
    struct SearchQueryChangeDebounced {
        bool operator==(const SearchQueryChangeDebounced&) const = default;
    };
    using View = std::variant<SearchResultTapped, CoordinateTapped, OnAppear, CleanUpSearchText,
                              SearchQueryChangeDebounced>;

    struct SetInternetReachable {
        bool reachable = true;
        bool operator==(const SetInternetReachable&) const = default;
    };
    struct SearchQueryChanged {
        std::string text;
        bool operator==(const SearchQueryChanged&) const = default;
    };
    // A null error means success.
    struct SearchResponse {
        Completions results;
        rx::Error error;
        bool operator==(const SearchResponse&) const = default;
    };
    struct CoordinateSelected {
        kit::maps::Coordinate coordinate;
        rx::Error error;
        bool operator==(const CoordinateSelected&) const = default;
    };

    using Action =
        std::variant<store::PresentationAction<store::NoAlertAction>, View, SetInternetReachable,
                     SearchQueryChanged, SearchResponse, CoordinateSelected>;

    explicit MapSearchFeature(MapSearchEnvironment environment);

    // The whole reducer, with the alert cleared once it is dismissed.
    store::Reducer<State, Action> reducer() const;

    // One step, without the alert handling reducer() adds.
    store::Effect<Action> reduce(State& state, const Action& action) const;

    // "ERROR" with the error's description.
    static AlertState errorAlert(const rx::Error& error);

private:
    store::Effect<Action> reduceView(State& state, const View& action) const;
    store::Effect<Action> searchDebouncedQuery(State& state) const;
    store::Effect<Action> observeReachability() const;
    store::Effect<Action> resolve(const kit::maps::SearchCompletion& completion) const;

    MapSearchEnvironment environment_;
};

// Readable test failures.
std::ostream& operator<<(std::ostream& os, const MapSearchFeature::State& state);
std::ostream& operator<<(std::ostream& os, const MapSearchFeature::Action& action);
std::ostream& operator<<(std::ostream& os, const MapSearchFeature::View& action);
