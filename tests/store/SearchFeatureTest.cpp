// The sample search feature driven through all its paths with the test store on virtual time.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SearchFeature.h"
#include "rx/VirtualTimeScheduler.h"
#include "store/TestStore.h"

namespace {

using namespace std::chrono_literals;
using sample::SearchAction;
using sample::SearchState;
using Results = std::vector<std::string>;

// The search use case at the edge of the machine: answers after a fixed latency of virtual time
// and records every request and whether its subscriber abandoned it before the answer.
class FakeSearch {
public:
    // One call to the fake. `abandoned` is set when its subscription is disposed before the answer
    // ran.
    struct Request {
        std::string query;
        bool abandoned = false;
    };

    explicit FakeSearch(std::shared_ptr<rx::VirtualTimeScheduler> scheduler)
        : scheduler_(std::move(scheduler)) {}

    // Each subscription records a request and schedules the answer `latency` later in virtual
    // time. A query listed in `answers` succeeds with its results, and any other query fails with
    // "offline". `latency` is read at subscription but `answers` only when the answer runs, so a
    // test may edit `answers` while a search is pending.
    rx::Single<Results> operator()(const std::string& query) {
        return rx::Single<Results>::create([this, query](auto onSuccess, auto onError) {
            // The index is captured instead of a reference because later pushes can reallocate
            // `requests`.
            const auto index = requests.size();
            requests.push_back({query});
            // This shared flag lets the disposer tell a cancellation apart from the disposal that
            // follows a delivered answer.
            auto answered = std::make_shared<bool>(false);
            auto answer =
                scheduler_->scheduleAfter(latency, [this, query, onSuccess, onError, answered] {
                    *answered = true;
                    if (auto found = answers.find(query); found != answers.end()) {
                        onSuccess(found->second);
                    } else {
                        onError(std::make_exception_ptr(std::runtime_error("offline")));
                    }
                });
            // Disposing before the answer marks the request abandoned and drops the scheduled
            // answer. The lambda captures `this`, so the fake must outlive its subscriptions.
            return rx::Disposable([this, index, answer, answered] {
                if (!*answered) requests[index].abandoned = true;
                answer.dispose();
            });
        });
    }

    std::chrono::milliseconds latency = 100ms;
    std::map<std::string, Results> answers;
    std::vector<Request> requests;

private:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_;
};

// One virtual-time scheduler serves the test store, the debounce and the fake search, so each
// `advance` moves all of their clocks together.
class SearchFeatureTest : public ::testing::Test {
protected:
    sample::SearchEnvironment environment() {
        // The lambda calls the fixture's own `search`, so requests land where the test reads them
        // and `answers` edits take effect.
        return {[this](const std::string& query) { return search(query); }, scheduler};
    }
    store::TestStore<SearchState, SearchAction> makeStore(SearchState initial = {}) {
        return store::TestStore<SearchState, SearchAction>(
            std::move(initial), sample::searchReducer(environment()), scheduler);
    }
    // Builds the binding action a text field would send for the query.
    static SearchAction type(std::string query) {
        return store::binding(&SearchState::query, std::move(query));
    }

    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    FakeSearch search{scheduler};
};

// Keys at 0, 200 and 450 ms each restart the 300 ms debounce, so the first search can only start
// at 750 ms.
TEST_F(SearchFeatureTest, TypingQuicklySearchesOnceAfterThePauseAndShowsTheResults) {
    search.answers["paris"] = {"Paris, France", "Paris, Texas"};
    auto store = makeStore();

    store.send(type("p"), [](SearchState& s) { s.query = "p"; });
    store.advance(200ms);
    store.send(type("pa"), [](SearchState& s) { s.query = "pa"; });
    store.advance(250ms);
    store.send(type("paris "), [](SearchState& s) { s.query = "paris "; });
    store.advance(299ms);
    // At 749 ms, 299 ms after the last key, nothing has been requested yet.
    EXPECT_TRUE(search.requests.empty());

    // At 750 ms the debounce fires and the search starts at once, with the trailing space of
    // "paris " trimmed away.
    store.advance(1ms);
    store.receive(sample::QueryDebounced{}, [](SearchState& s) { s.isSearching = true; });
    ASSERT_EQ(search.requests.size(), 1u);
    EXPECT_EQ(search.requests[0].query, "paris");

    // The fake's default 100 ms latency elapses, so the response is due.
    store.advance(100ms);
    store.receive(sample::SearchResponse{{"Paris, France", "Paris, Texas"}, std::nullopt},
                  [](SearchState& s) {
                      s.isSearching = false;
                      s.results = {"Paris, France", "Paris, Texas"};
                  });
}

// With a 500 ms latency, the "rome" search started at 300 ms would answer at 800 ms. The second
// debounce fires at 650 ms, and starting the new search abandons the first.
TEST_F(SearchFeatureTest, ANewQueryCancelsTheSearchInFlightSoOnlyItsResultsArrive) {
    search.answers["rome"] = {"Rome, Italy"};
    search.answers["rome, ga"] = {"Rome, Georgia"};
    search.latency = 500ms;
    auto store = makeStore();

    store.send(type("rome"), [](SearchState& s) { s.query = "rome"; });
    store.advance(300ms);
    store.receive(sample::QueryDebounced{}, [](SearchState& s) { s.isSearching = true; });
    store.advance(50ms);
    store.send(type("rome, ga"), [](SearchState& s) { s.query = "rome, ga"; });
    store.advance(300ms);
    // No state change is stated because `isSearching` is already true.
    store.receive(sample::QueryDebounced{});

    ASSERT_EQ(search.requests.size(), 2u);
    EXPECT_TRUE(search.requests[0].abandoned);
    // Advancing to 1150 ms delivers only Georgia's answer; Italy's, due at 800 ms, was disposed.
    store.advance(500ms);
    store.receive(sample::SearchResponse{{"Rome, Georgia"}, std::nullopt}, [](SearchState& s) {
        s.isSearching = false;
        s.results = {"Rome, Georgia"};
    });
    EXPECT_FALSE(search.requests[1].abandoned);
}

// The search starts at 300 ms and would answer at 400 ms. After the cancel, advancing 10 s
// delivers nothing, and the disposal marks the request abandoned.
TEST_F(SearchFeatureTest, CancelButtonStopsTheSearchAndNothingArrivesLater) {
    search.answers["oslo"] = {"Oslo, Norway"};
    auto store = makeStore();

    store.send(type("oslo"), [](SearchState& s) { s.query = "oslo"; });
    store.advance(300ms);
    store.receive(sample::QueryDebounced{}, [](SearchState& s) { s.isSearching = true; });
    store.send(sample::CancelTapped{}, [](SearchState& s) { s.isSearching = false; });

    store.advance(10s);
    EXPECT_TRUE(search.requests.at(0).abandoned);
    // No debounce or search effect may remain running after the cancel.
    EXPECT_EQ(store.effectsInFlight(), 0u);
}

// Starts from a screen that already shows results.
TEST_F(SearchFeatureTest, ClearingTheQueryDropsThePendingSearchAndTheResults) {
    SearchState shown;
    shown.query = "lima";
    shown.results = {"Lima, Peru"};
    auto store = makeStore(shown);

    store.send(type("lima, oh"), [](SearchState& s) { s.query = "lima, oh"; });
    store.advance(100ms);
    // The clear comes 100 ms into the 300 ms debounce, so it cancels the pending `QueryDebounced`
    // and also empties the results.
    store.send(type(""), [](SearchState& s) {
        s.query.clear();
        s.results.clear();
    });
    store.advance(1s);
    // A full second later, still no search has been requested, so the cancelled debounce never
    // fired.
    EXPECT_TRUE(search.requests.empty());
}

// The first search fails because `answers` is empty, and the fake's "offline" message becomes the
// alert text.
TEST_F(SearchFeatureTest, AFailedSearchShowsAnAlertThatOkClearsAndRetrySearchesAgain) {
    const store::AlertState<sample::SearchAlert> failure{
        "ERROR",
        "offline",
        {{"OK", store::ButtonRole::Cancel, std::nullopt},
         {"Retry", store::ButtonRole::Default, sample::SearchAlert::retry}}};
    auto store = makeStore();

    store.send(type("quito"), [](SearchState& s) { s.query = "quito"; });
    store.advance(300ms);
    store.receive(sample::QueryDebounced{}, [](SearchState& s) { s.isSearching = true; });
    store.advance(100ms);
    store.receive(sample::SearchResponse{{}, "offline"}, [&](SearchState& s) {
        s.isSearching = false;
        s.alert = failure;
    });

    // Retry: the alert goes away and the same query is searched again, now successfully.
    search.answers["quito"] = {"Quito, Ecuador"};
    // Retry clears the alert through the alert wrapper and at once searches the unchanged "quito"
    // again, with no debounce. That is why `isSearching` becomes true in the same step.
    store.send(
        store::PresentationAction<sample::SearchAlert>::presented(sample::SearchAlert::retry),
        [](SearchState& s) {
            s.alert.reset();
            s.isSearching = true;
        });
    store.advance(100ms);
    store.receive(sample::SearchResponse{{"Quito, Ecuador"}, std::nullopt}, [](SearchState& s) {
        s.isSearching = false;
        s.results = {"Quito, Ecuador"};
    });
    // The failed first request plus the retry.
    EXPECT_EQ(search.requests.size(), 2u);

    // OK: a second failure's alert is dismissed and nothing else happens.
    search.answers.clear();
    // The text differs only by a trailing space, so the binding changes state and a new debounce
    // runs. The search uses the same trimmed query but fails, because `answers` was cleared.
    store.send(type("quito "), [](SearchState& s) { s.query = "quito "; });
    store.advance(300ms);
    store.receive(sample::QueryDebounced{}, [](SearchState& s) { s.isSearching = true; });
    store.advance(100ms);
    store.receive(sample::SearchResponse{{}, "offline"}, [&](SearchState& s) {
        s.isSearching = false;
        s.alert = failure;
    });
    // Dismissal only clears the alert; the test store would fail on any effect or action it
    // started.
    store.send(store::PresentationAction<sample::SearchAlert>::dismissed(),
               [](SearchState& s) { s.alert.reset(); });
}

}  // namespace
