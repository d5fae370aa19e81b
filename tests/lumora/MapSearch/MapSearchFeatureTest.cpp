// The map search feature on the test store and virtual time: typed text, debounced queries with
// their coordinate row, reachability, suggestions resolved to a coordinate, and alerts. The use
// cases and the local search are small fakes at the edge.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Strings.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchFeature.h"
#include "lumora/Scenes/Location/Map/MapSearch/SearchTextDebounce.h"
#include "rx/PublishSubject.h"
#include "rx/VirtualTimeScheduler.h"
#include "store/TestStore.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
using F = MapSearchFeature;
using State = F::State;
using Action = F::Action;
using TestStore = store::TestStore<State, Action>;
using kit::maps::Coordinate;
using kit::maps::SearchCompletion;
using Completions = std::vector<SearchCompletion>;

// Two completions with the same title but different subtitles, so a test can tell which list was
// delivered.
const SearchCompletion kParis{"Paris", "Île-de-France, France", 2988507, {48.85341, 2.3488}};
const SearchCompletion kParisTexas{"Paris", "Texas, United States", 4717560, {33.66, -95.55}};

// The repository's use cases: lists are fed by hand, with no replay, like the completer's. With
// answerWhileQuerying the list arrives inside setMapSearchQuery, as the offline gazetteer does.
class FakeUseCases : public MapSearchUseCases {
public:
    // Every call returns the same subject's stream; a subscriber sees only lists pushed after it
    // subscribed.
    rx::Observable<Completions> mapSearchResults() const override { return lists.asObservable(); }
    void setMapSearchQuery(const std::string& text) const override {
        queries.push_back(text);
        // Pushing synchronously means the list arrives before setMapSearchQuery returns, so the
        // feature must already be listening when it sets the query, or this list would be lost.
        if (answerWhileQuerying) lists.onNext(*answerWhileQuerying);
    }

    rx::PublishSubject<Completions> lists;
    std::optional<Completions> answerWhileQuerying;
    // Mutable because setMapSearchQuery is const in the interface it overrides.
    mutable std::vector<std::string> queries;
};

class MapSearchFeatureTest : public ::testing::Test {
protected:
    std::unique_ptr<TestStore> makeStore(State initial = {}) {
        MapSearchEnvironment environment;
        environment.useCases = useCases;
        environment.isInternetReachable = reachability.asObservable();
        environment.onSelectHandler = [this](Location location) { selected.push_back(location); };
        environment.localSearch = [this](const SearchCompletion& completion,
                                         kit::maps::LocalSearch::Completion done) {
            searched.push_back(completion);
            // Answers synchronously with whatever items and error the current test put in the
            // fixture.
            done(localItems, localError);
        };
        // Each store gets a fresh feature built from this environment and runs its effects on the
        // virtual clock.
        return std::make_unique<TestStore>(std::move(initial), F(environment).reducer(), clock);
    }

    // Wraps a view action in the feature's action type so send accepts it.
    static Action view(F::View action) { return action; }
    static State typed(std::string text) {
        State state;
        state.searchText = std::move(text);
        return state;
    }

    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<FakeUseCases> useCases = std::make_shared<FakeUseCases>();
    rx::PublishSubject<bool> reachability;
    std::vector<Location> selected;
    std::vector<SearchCompletion> searched;
    std::vector<kit::maps::MapItem> localItems;
    std::optional<kit::maps::MapError> localError;
};

TEST_F(MapSearchFeatureTest, TypingSetsTheTextAndClearingItEmptiesResultsAndCoordinate) {
    State shown = typed("48.85, 2.29");
    shown.results = {kParis};
    shown.rawCoordinate = Coordinate{48.85, 2.29};
    auto store = makeStore(shown);

    // Shortening the text changes only the text; results and the parsed coordinate survive until
    // the text is empty.
    store->send(F::SearchQueryChanged{"48.85, 2.2"},
                [](State& state) { state.searchText = "48.85, 2.2"; });
    // The clear button empties only the text.
    store->send(view(F::CleanUpSearchText{}), [](State& state) { state.searchText.clear(); });
    // An empty text clears results and coordinate and sets no query, as the empty queries list
    // confirms afterwards.
    store->send(F::SearchQueryChanged{""}, [](State& state) {
        state.results.clear();
        state.rawCoordinate.reset();
    });
    EXPECT_TRUE(useCases->queries.empty());
}

TEST_F(MapSearchFeatureTest, ADebouncedQueryIsTrimmedSetAndAnsweredWithTheCoordinateRow) {
    auto store = makeStore(typed("  48.8584, 2.2945\n"));
    // Leading spaces and the trailing newline are trimmed before the coordinate is parsed and
    // before the query is set.
    store->send(view(F::SearchQueryChangeDebounced{}), [](State& state) {
        state.rawCoordinate = Coordinate{48.8584, 2.2945};
    });
    EXPECT_EQ(useCases->queries, std::vector<std::string>{"48.8584, 2.2945"});

    useCases->lists.onNext({kParis});
    store->receive(F::SearchResponse{{kParis}, nullptr},
                   [](State& state) { state.results = {kParis}; });
    // Only the first list answers a query.
    useCases->lists.onNext({kParisTexas});
    // finish fails on any unhandled action, so the second list must not have produced a response.
    store->finish();
}

TEST_F(MapSearchFeatureTest, AListGivenWhileTheQueryIsSetIsNotLost) {
    useCases->answerWhileQuerying = Completions{kParis, kParisTexas};
    auto store = makeStore(typed("Paris"));
    store->send(view(F::SearchQueryChangeDebounced{}));
    store->receive(F::SearchResponse{{kParis, kParisTexas}, nullptr}, [](State& state) {
        state.results = {kParis, kParisTexas};
    });
    store->finish();
}

TEST_F(MapSearchFeatureTest, WhitespaceOnlyTextStartsNothing) {
    // Text of only whitespace counts as empty after trimming: no query is set and nothing
    // subscribes to the lists.
    auto store = makeStore(typed(" \t\n"));
    store->send(view(F::SearchQueryChangeDebounced{}));
    EXPECT_TRUE(useCases->queries.empty());
    EXPECT_FALSE(useCases->lists.hasObservers());
}

TEST_F(MapSearchFeatureTest, OfflineAQueryIsSetButNoSearchStartsAndTheCoordinateRowStays) {
    State offline = typed("-33.8568 151.2153");
    offline.isInternetReachable = false;
    auto store = makeStore(offline);
    // Offline the coordinate is still parsed and the query still set, but the feature never
    // subscribes to the lists.
    store->send(view(F::SearchQueryChangeDebounced{}), [](State& state) {
        state.rawCoordinate = Coordinate{-33.8568, 151.2153};
    });
    EXPECT_EQ(useCases->queries, std::vector<std::string>{"-33.8568 151.2153"});
    EXPECT_FALSE(useCases->lists.hasObservers());
    store->finish();
}

TEST_F(MapSearchFeatureTest, OnlyTheNewestQueryDeliversAndAnEmptyTextCancelsIt) {
    auto store = makeStore(typed("Pa"));
    store->send(view(F::SearchQueryChangeDebounced{}));
    // The new debounce replaces the search started for Pa, so the single list below yields a
    // single response.
    store->send(F::SearchQueryChanged{"Paris"}, [](State& state) { state.searchText = "Paris"; });
    store->send(view(F::SearchQueryChangeDebounced{}));
    useCases->lists.onNext({kParis});
    store->receive(F::SearchResponse{{kParis}, nullptr},
                   [](State& state) { state.results = {kParis}; });

    store->send(view(F::SearchQueryChangeDebounced{}));
    // Clearing the text cancels the search started by the debounce just before it, so the list
    // pushed next yields no response.
    store->send(F::SearchQueryChanged{""}, [](State& state) {
        state.searchText.clear();
        state.results.clear();
    });
    useCases->lists.onNext({kParisTexas});
    store->finish();
    // Every debounce sets the query, even for unchanged text, so Paris appears twice.
    EXPECT_EQ(useCases->queries, (std::vector<std::string>{"Pa", "Paris", "Paris"}));
}

TEST_F(MapSearchFeatureTest, AFailedSearchShowsTheErrorAndKeepsThePreviousResults) {
    State shown = typed("Paris");
    shown.results = {kParis};
    auto store = makeStore(shown);
    store->send(view(F::SearchQueryChangeDebounced{}));
    const auto failure = std::make_exception_ptr(LumoraError::noInternet());
    // An error on the lists becomes a response with no completions and the error; the reducer
    // keeps the earlier results and maps the no-internet error to the localized alert.
    useCases->lists.onError(failure);
    store->receive(F::SearchResponse{{}, failure}, [](State& state) {
        state.alert = F::AlertState{
            kit::ui::localized("ERROR"), kit::ui::localized("NO_INTERNET_CONNECTION"), {}};
    });
    // Dismissing the alert clears it from state.
    store->send(store::PresentationAction<store::NoAlertAction>::dismissed(),
                [](State& state) { state.alert.reset(); });
    store->finish();
}

TEST_F(MapSearchFeatureTest, TappingTheCoordinateRowSelectsItAtOnce) {
    auto store = makeStore(typed("48.8584, 2.2945"));
    // A coordinate row needs no lookup: the tap yields CoordinateSelected directly and the handler
    // gets the location.
    store->send(view(F::CoordinateTapped{{48.8584, 2.2945}}));
    store->receive(F::CoordinateSelected{{48.8584, 2.2945}, nullptr});
    store->finish();
    EXPECT_EQ(selected, std::vector<Location>{(Location{48.8584, 2.2945})});
}

TEST_F(MapSearchFeatureTest, ATappedSuggestionResolvesToItsFirstPlace) {
    kit::maps::Placemark placemark;
    placemark.coordinate = Coordinate{48.85341, 2.3488};
    // The local search answers with this one item, and its placemark's coordinate becomes the
    // selection.
    localItems = {{"Paris", placemark}};
    auto store = makeStore(typed("Paris"));
    store->send(view(F::SearchResultTapped{kParis}));
    store->receive(F::CoordinateSelected{{48.85341, 2.3488}, nullptr});
    store->finish();
    EXPECT_EQ(searched, std::vector<SearchCompletion>{kParis});
    EXPECT_EQ(selected, std::vector<Location>{(Location{48.85341, 2.3488})});
}

TEST_F(MapSearchFeatureTest, ASuggestionWithoutPlacesShowsTheAlertAndLogsOnlyRealFailures) {
    struct Case {
        const char* name;
        std::optional<kit::maps::MapError> error;
        std::size_t logged;
    };
    // Each case ends in the same alert, but only the server failure is expected in the log; an
    // empty answer and the case named placemark not found are not.
    const Case cases[] = {
        {"no items", std::nullopt, 0},
        {"placemark not found", kit::maps::MapError{kit::maps::kMapErrorDomain, 4, "gone"}, 0},
        {"server failure", kit::maps::MapError{kit::maps::kMapErrorDomain, 2, "down"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        localError = c.error;
        auto store = makeStore(typed("Atlantis"));
        store->send(view(F::SearchResultTapped{kParis}));
        // Matches by predicate because the error carried by CoordinateSelected differs per case;
        // only its presence is checked.
        store->receive(
            [](const Action& action) {
                const auto* selection = store::caseOf<F::CoordinateSelected>(action);
                return selection && selection->error;
            },
            [](State& state) {
                state.alert = F::AlertState{kit::ui::localized("ERROR"),
                                            kit::ui::localized("CANNOT_GET_SEARCH_LOCATION"),
                                            {}};
            });
        store->finish();
        EXPECT_EQ(log.count("MKLocalSearch error: "), c.logged);
        // selected belongs to the fixture and is shared by every case, so it stays empty only if
        // no case reached the handler.
        EXPECT_TRUE(selected.empty());
    }
}

TEST_F(MapSearchFeatureTest, ReachabilityFollowsDistinctValuesAndAFailureMeansOffline) {
    LogCapture log;
    auto store = makeStore();
    store->send(view(F::OnAppear{}));
    reachability.onNext(true);
    // The first true equals the default state, so it is received but changes nothing.
    store->receive(F::SetInternetReachable{true});
    // A repeated true is dropped, so no second action arrives for it.
    reachability.onNext(true);
    reachability.onNext(false);
    store->receive(F::SetInternetReachable{false},
                   [](State& state) { state.isInternetReachable = false; });
    reachability.onNext(true);
    store->receive(F::SetInternetReachable{true},
                   [](State& state) { state.isInternetReachable = true; });
    // A failing monitor counts as offline and is logged once with its message.
    reachability.onError(std::make_exception_ptr(std::runtime_error("monitor gone")));
    store->receive(F::SetInternetReachable{false},
                   [](State& state) { state.isInternetReachable = false; });
    store->finish();
    EXPECT_EQ(log.count("InternetReachable fail due to monitor gone"), 1u);
}

TEST(SearchTextDebounce, ABurstOfTypingFiresOnce300MillisecondsAfterTheLastChange) {
    auto clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::vector<rx::Scheduler::Clock::time_point> fired;
    {
        // Scoped so that destroying the debounce at the end of the block can be shown to cancel a
        // pending wait.
        SearchTextDebounce debounce(clock, [&] { fired.push_back(clock->now()); });
        const auto start = clock->now();
        // Changes at 0, 100 and 350 ms; the action is due 300 ms after the last one, at 650 ms,
        // and not at 649.
        debounce.textChanged();
        clock->advanceBy(100ms);
        debounce.textChanged();
        clock->advanceBy(250ms);
        debounce.textChanged();
        clock->advanceBy(299ms);
        EXPECT_TRUE(fired.empty());
        clock->advanceBy(1ms);
        EXPECT_EQ(fired, std::vector<rx::Scheduler::Clock::time_point>{start + 650ms});

        // A change after the end starts a new wait; the debounce's end cancels it.
        debounce.textChanged();
        // Only 100 of the 300 ms have passed when the debounce is destroyed.
        clock->advanceBy(100ms);
    }
    clock->advanceBy(1s);
    // A further second after destruction adds no call.
    EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
