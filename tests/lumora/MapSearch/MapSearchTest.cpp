/*
 * Checks the map search repository against a search completer whose scripted provider answers each
 * fragment either with a MapError from the failure map or with one completion titled by the
 * fragment, all on a virtual-time scheduler. Each query sets the text and then runs the scheduler,
 * so the search and its delivery are done before the next assertion. Seen records what one
 * subscriber receives, and watch keeps its subscription so a test can dispose it. The tests cover
 * sharing and replay of the latest list, how each error domain and code ends or continues the
 * stream, completion when the completer is released, and the container registration reached
 * through the holder mixins.
 */
#include <gtest/gtest.h>

#include <map>

#include "di/Container.h"
#include "kit/maps/ReverseGeocoder.h"
#include "kit/maps/SearchCompleter.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/MapSearch/MapSearchRegistration.h"
#include "lumora/Platform/MapSearch/MapSearchUseCases.h"
#include "rx/VirtualTimeScheduler.h"
#include "support/LogCapture.h"

namespace {

using kit::maps::MapError;
using kit::maps::SearchCompletion;
using Completions = std::vector<SearchCompletion>;

// What one subscriber saw.
struct Seen {
    // Every delivered list, in order; an empty list counts as a delivery, which differs from
    // receiving nothing.
    std::vector<Completions> lists;
    rx::Error error;
    bool completed = false;
    rx::Disposable subscription;

    // Reduces each list to its first title, or "<empty>" for an empty list, so a whole sequence
    // such as {"<empty>", "Oslo"} compares in one assertion.
    std::vector<std::string> firstTitles() const {
        std::vector<std::string> titles;
        for (const auto& list : lists) titles.push_back(list.empty() ? "<empty>" : list[0].title);
        return titles;
    }
};

void watch(const rx::Observable<Completions>& stream, Seen& seen) {
    // The callbacks capture seen by reference, so the Seen must stay alive until its subscription
    // is disposed or the stream ends.
    seen.subscription = stream.subscribe([&seen](const Completions& l) { seen.lists.push_back(l); },
                                         [&seen](rx::Error e) { seen.error = e; },
                                         [&seen] { seen.completed = true; });
}

// A completer whose answers are scripted per fragment (the network edge of an online service),
// on virtual time for both the search and the delivery.
class MapSearchRepositoryTest : public ::testing::Test {
protected:
    MapSearchRepositoryTest() {
        kit::maps::SearchCompleter::Options options;
        options.scheduler = scheduler;
        options.provider =
            [this](const std::string& fragment) -> std::variant<Completions, MapError> {
            // Because an unscripted fragment answers with a completion titled by the fragment
            // itself, a list's first title shows which query produced it.
            if (const auto it = failures.find(fragment); it != failures.end()) return it->second;
            return Completions{{fragment, "Scripted", 1, {1, 2}}};
        };
        completer = std::make_shared<MapSearchCompleter>(
            std::make_unique<kit::maps::SearchCompleter>(options), scheduler);
        repository = std::make_shared<MapSearchRepository>(completer);
    }

    void query(const std::string& text) {
        repository->setQuery(text);
        // The tests rely on start running the queued search and delivery before query returns.
        scheduler->start();
    }

    // Initialised at its declaration, so it exists when the constructor body hands it to both the
    // completer options and MapSearchCompleter.
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::map<std::string, MapError> failures;
    std::shared_ptr<MapSearchCompleter> completer;
    std::shared_ptr<MapSearchRepository> repository;
};

TEST_F(MapSearchRepositoryTest, SharesListsAndReplaysTheLatestOnlyWhileSomeoneListens) {
    // A result produced while no one listens must not be replayed, so first sees nothing on
    // subscribing.
    query("before anyone listens");
    Seen first;
    watch(repository->results(), first);
    EXPECT_TRUE(first.lists.empty());  // nothing from before the subscription

    query("Paris");
    Seen second;
    watch(repository->results(), second);
    // second subscribed after Paris was delivered and still sees Paris, which is the replay of the
    // latest list.
    query("Berlin");
    EXPECT_EQ(first.firstTitles(), (std::vector<std::string>{"Paris", "Berlin"}));
    EXPECT_EQ(second.firstTitles(), (std::vector<std::string>{"Paris", "Berlin"}));

    // Once both subscriptions are gone the sharing stops, so Berlin is not replayed to the next
    // subscriber.
    first.subscription.dispose();
    second.subscription.dispose();
    Seen later;
    watch(repository->results(), later);
    EXPECT_TRUE(later.lists.empty());  // the replay left with the last subscriber
    query("Rome");
    EXPECT_EQ(later.firstTitles(), (std::vector<std::string>{"Rome"}));
}

TEST_F(MapSearchRepositoryTest, FailuresFollowTheirDomainAndCode) {
    // streamGoesOn means the failure arrives as an empty list and the stream keeps running;
    // otherwise the stream errors, and noInternetOrDomain is either "noInternet", expecting
    // LumoraError::noInternet, or the domain expected on a PlatformError.
    struct Case {
        const char* what;
        MapError error;
        bool streamGoesOn;  // with an empty list
        const char* noInternetOrDomain;
    };
    const Case cases[] = {
        {"server failure", {"MKErrorDomain", 2, "Server busy"}, true, nullptr},
        {"timed out", {"NSURLErrorDomain", -1001, "The request timed out."}, false, "noInternet"},
        {"offline", {"NSURLErrorDomain", -1009, "Offline."}, false, "noInternet"},
        {"other", {"MKErrorDomain", 4, "Nothing found."}, false, "MKErrorDomain"},
        {"other network",
         {"NSURLErrorDomain", -1004, "Could not connect."},
         false,
         "NSURLErrorDomain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the failure script and starts a fresh log capture and subscriber on
        // the same repository, so nothing leaks between cases.
        failures = {{"fails", c.error}};
        LogCapture log;
        Seen seen;
        watch(repository->results(), seen);
        query("fails");
        if (c.streamGoesOn) {
            ASSERT_EQ(seen.lists.size(), 1u);
            EXPECT_TRUE(seen.lists[0].empty());
            EXPECT_FALSE(seen.error);
            query("Oslo");
            EXPECT_EQ(seen.firstTitles(), (std::vector<std::string>{"<empty>", "Oslo"}));
            // This recoverable failure is not logged at all.
            EXPECT_EQ(log.count("MKLocalSearchCompleter Error"), 0u);
            seen.subscription.dispose();
            continue;
        }
        EXPECT_TRUE(seen.lists.empty());
        ASSERT_TRUE(seen.error);
        try {
            // Rethrowing lets the test branch on the exception's dynamic type; only a
            // PlatformError that passes through is logged, once, with its description.
            std::rethrow_exception(seen.error);
        } catch (const LumoraError& e) {
            // A case scripted with a domain fails here if its error was turned into noInternet.
            EXPECT_EQ(std::string(c.noInternetOrDomain), "noInternet");
            EXPECT_EQ(e, LumoraError::noInternet());
            EXPECT_EQ(log.count("MKLocalSearchCompleter Error"), 0u);
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.domain, c.noInternetOrDomain);
            EXPECT_EQ(e.code, c.error.code);
            EXPECT_EQ(e.localizedDescription, c.error.localizedDescription);
            EXPECT_EQ(log.count("MKLocalSearchCompleter Error: " + c.error.localizedDescription),
                      1u);
        }

        // The stream ended, but the next search is heard again.
        Seen after;
        // A new subscriber after the error still gets Lisbon, so an error does not leave the
        // repository stuck.
        watch(repository->results(), after);
        query("Lisbon");
        EXPECT_EQ(after.firstTitles(), (std::vector<std::string>{"Lisbon"}));
        EXPECT_FALSE(after.error);
        after.subscription.dispose();
    }
}

TEST_F(MapSearchRepositoryTest, ReleasingTheCompleterCompletesTheStream) {
    Seen seen;
    watch(completer->completerResults(), seen);
    // The repository holds the completer, so it is released first; dropping the fixture's pointer
    // should then end the stream with completion, not an error.
    repository.reset();
    completer.reset();
    EXPECT_TRUE(seen.completed);
    EXPECT_FALSE(seen.error);
}

// Only the repository accessor is written here; mapSearchResults and setMapSearchQuery come from
// the two holder bases and reach the repository through it.
struct Context : ObserveMapSearchFromHolder, SetMapSearchQueryFromHolder {
    std::shared_ptr<MapSearchRepositoryType> repository;
    std::shared_ptr<MapSearchRepositoryType> mapSearchRepository() const override {
        return repository;
    }
};

TEST(MapSearchRegistrationTest, OneRepositoryOverTheGazetteerForTheProcess) {
    di::Container container;
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    kit::maps::SearchCompleter::Options options;
    options.scheduler = scheduler;
    container.registerInstance(std::make_shared<MapSearchCompleter>(
        std::make_unique<kit::maps::SearchCompleter>(options), scheduler));
    registerMapSearchRepository(container);
    registerGeocoderFactory(container);

    auto repository = container.resolve<MapSearchRepositoryType>();
    ASSERT_TRUE(repository) << repository.error().message();
    // Two resolutions return the same pointer, so the container keeps one repository.
    EXPECT_EQ(container.resolve<MapSearchRepositoryType>().value(), repository.value());
    ASSERT_TRUE(container.resolve<kit::maps::GeocoderFactory>());

    Context context;
    context.repository = repository.value();
    Seen seen;
    watch(context.mapSearchResults(), seen);
    // No provider is set in these options, so the accented Zürich result with its country subtitle
    // comes from the completer's own gazetteer.
    context.setMapSearchQuery("Zurich");
    scheduler->start();
    ASSERT_EQ(seen.lists.size(), 1u);
    ASSERT_FALSE(seen.lists[0].empty());
    EXPECT_EQ(seen.lists[0][0].title, "Zürich");
    EXPECT_EQ(seen.lists[0][0].subtitle, "Zürich, Switzerland");
}

}  // namespace
