/*
 * Tests SearchCompleter, which answers a query fragment with a list of SearchCompletion given to a
 * delegate, and LocalSearch, which resolves one completion to a MapItem. Given a
 * VirtualTimeScheduler, a completer's queued work runs only when scheduler->start() is called.
 * Tests can therefore set several fragments, cancel, or destroy the completer first, and then see
 * exactly what was delivered. Without a scheduler, answers come on another thread and are awaited
 * through Arrival. Options can replace the gazetteer with a provider function and cap the list
 * with maxResults; Heard records every delegate call in order.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "WaitFor.h"
#include "kit/maps/Gazetteer.h"
#include "kit/maps/LocalSearch.h"
#include "kit/maps/SearchCompleter.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::maps {
namespace {

using lumora::test::Arrival;

// Everything the delegate heard, in order.
struct Heard {
    // Guards both vectors, because delegate callbacks may run on the scheduler's thread.
    std::mutex mutex;
    std::vector<std::vector<SearchCompletion>> lists;
    std::vector<MapError> errors;

    // Both handlers capture this, so a Heard must outlive every delivery; each test declares it
    // before its completer.
    SearchCompleter::Delegate delegate() {
        return {[this](const std::vector<SearchCompletion>& list) {
                    std::lock_guard lock(mutex);
                    lists.push_back(list);
                },
                [this](const MapError& error) {
                    std::lock_guard lock(mutex);
                    errors.push_back(error);
                }};
    }
};

// Options with only the scheduler set; everything else keeps its defaults.
SearchCompleter::Options onScheduler(rx::SchedulerPtr scheduler) {
    SearchCompleter::Options options;
    options.scheduler = std::move(scheduler);
    return options;
}

// The default completer, with no scheduler given, is expected to answer on a thread other than the
// test's.
TEST(SearchCompleterTest, DeliversCompletionsOffTheCallersThread) {
    SearchCompleter completer;
    Arrival<std::pair<std::vector<SearchCompletion>, std::thread::id>> arrival;
    // Only the first delivered list counts; wait gives up with nullopt after its timeout, so a
    // completer that never answers fails the ASSERT below rather than hanging.
    auto deliver = arrival.callback();
    completer.setDelegate({[deliver](const std::vector<SearchCompletion>& list) {
                               deliver({list, std::this_thread::get_id()});
                           },
                           {}});
    completer.setQueryFragment("Paris");
    const auto heard = arrival.wait();
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->second != std::this_thread::get_id());
    const auto& list = heard->first;
    ASSERT_FALSE(list.empty());
    EXPECT_LE(list.size(), 15u);
    EXPECT_EQ(list.front().title, "Paris");
    EXPECT_EQ(list.front().subtitle, "France");
    EXPECT_NEAR(list.front().coordinate.latitude, 48.853, 0.01);
    // The delivered list is also what results() returns afterwards, and the fragment is kept as
    // set.
    EXPECT_EQ(completer.results(), list);
    EXPECT_EQ(completer.queryFragment(), "Paris");
}

TEST(SearchCompleterTest, OnlyTheLatestFragmentIsAnswered) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    Heard heard;
    SearchCompleter completer(onScheduler(scheduler));
    completer.setDelegate(heard.delegate());
    // All three fragments are queued before the scheduler runs, and only the last one must produce
    // a list.
    completer.setQueryFragment("Ber");
    completer.setQueryFragment("Berl");
    completer.setQueryFragment("Berlin");
    scheduler->start();
    ASSERT_EQ(heard.lists.size(), 1u);
    EXPECT_EQ(heard.lists.front().front().title, "Berlin");

    // A cancelled search delivers nothing; a blank fragment answers with an empty list.
    completer.setQueryFragment("Rome");
    // Cancelling drops the pending "Rome" search; the blank fragment set next still gets an
    // answer, an empty list, and no error.
    completer.cancel();
    completer.setQueryFragment(" ");
    scheduler->start();
    ASSERT_EQ(heard.lists.size(), 2u);
    EXPECT_TRUE(heard.lists.back().empty());
    EXPECT_TRUE(heard.errors.empty());
}

TEST(SearchCompleterTest, ProviderAnswersAndErrorsReachTheDelegate) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    const MapError failure{"NSURLErrorDomain", -1009,
                           "The Internet connection appears to be offline."};
    SearchCompleter::Options options;
    options.maxResults = 2;
    options.scheduler = scheduler;
    // The provider takes the place of the gazetteer: three entries for any fragment, and a
    // MapError for "offline".
    options.provider =
        [failure](
            const std::string& fragment) -> std::variant<std::vector<SearchCompletion>, MapError> {
        if (fragment == "offline") return failure;
        // Fields in order: title, subtitle, place id and coordinate.
        return std::vector<SearchCompletion>{{"A", "", 1, {}}, {"B", "", 2, {}}, {"C", "", 3, {}}};
    };
    Heard heard;
    SearchCompleter completer(options);
    completer.setDelegate(heard.delegate());
    completer.setQueryFragment("anything");
    scheduler->start();
    // The error goes to the error handler, not the list handler, so exactly one list and one error
    // are heard.
    completer.setQueryFragment("offline");
    scheduler->start();
    ASSERT_EQ(heard.lists.size(), 1u);
    EXPECT_EQ(heard.lists.front().size(), 2u);  // capped at maxResults
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors.front(), failure);
    // A failure leaves the last good list in place.
    EXPECT_EQ(completer.results().size(), 2u);
}

// The completer is destroyed while its search is still queued; running the scheduler afterwards
// must deliver nothing.
TEST(SearchCompleterTest, NothingArrivesOnceTheCompleterIsGone) {
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    Heard heard;
    {
        SearchCompleter completer(onScheduler(scheduler));
        completer.setDelegate(heard.delegate());
        completer.setQueryFragment("Paris");
    }
    scheduler->start();
    EXPECT_TRUE(heard.lists.empty());
}

// Reads `result` right after start returns, so it relies on LocalSearch calling back before start
// returns.
std::pair<std::vector<MapItem>, std::optional<MapError>> resolve(const SearchCompletion& c) {
    std::pair<std::vector<MapItem>, std::optional<MapError>> result;
    LocalSearch(c).start([&](std::vector<MapItem> items, std::optional<MapError> error) {
        result = {std::move(items), std::move(error)};
    });
    return result;
}

// The map search counts on this to search without a network.
TEST(SearchCompleterTest, AnswersOfflineOverTheGazetteerButNotWithAProvider) {
    // A default completer searches the gazetteer; one given a provider does not count as answering
    // offline.
    EXPECT_TRUE(SearchCompleter().answersOffline());
    SearchCompleter::Options online;
    online.provider = [](const std::string&) { return std::vector<SearchCompletion>{}; };
    EXPECT_FALSE(SearchCompleter(online).answersOffline());
}

TEST(LocalSearchTest, ResolvesACompletionToItsPlace) {
    const auto gazetteer = Gazetteer::shared();
    ASSERT_TRUE(gazetteer);
    // at(0) throws if the gazetteer lists no Sydney at all.
    const auto sydney = gazetteer->complete("Sydney", 1).at(0);
    const SearchCompletion completion{sydney.name, sydney.regionText(), sydney.id,
                                      sydney.coordinate};

    auto [items, error] = resolve(completion);
    EXPECT_FALSE(error);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].placemark.coordinate, sydney.coordinate);
    EXPECT_EQ(items[0].placemark.locality, "Sydney");
    EXPECT_EQ(items[0].placemark.country, "Australia");
    EXPECT_EQ(items[0].placemark.isoCountryCode, "AU");

    // A completion from a gazetteer that numbered places differently is found by name.
    SearchCompletion renumbered = completion;
    // A wrong place id must not stop the lookup; the same coordinate must come back, found by
    // title and subtitle.
    renumbered.placeId = sydney.id + 1;
    std::tie(items, error) = resolve(renumbered);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].placemark.coordinate, sydney.coordinate);

    // A place that is gone: no items, "placemark not found".
    std::tie(items, error) = resolve({"Atlantis", "Ocean", 99999999, {}});
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kMapErrorDomain);
    EXPECT_EQ(error->code, map_error::placemarkNotFound);
}

}  // namespace
}  // namespace kit::maps
