/*
 * Exercises the static Analytics facade through a provider that only records what it receives.
 * SetUp gives each test a fresh defaults file under a temporary home, and TearDown calls
 * Analytics::reset. The tests check four behaviours: installing a provider starts it, identity and
 * events reach it, log-once events are sent once with their names kept under loggedEventsKey, and
 * pending properties attach only to the next event of the name they were queued for.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "kit/services/UserDefaults.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Analytics/ApplicationEvent.h"
#include "support/TemporaryHome.h"

namespace {

// A provider that records what the facade hands over.
class RecordingProvider : public AnalyticsProvider {
public:
    // Counted rather than flagged, so a test can tell that setProvider started the provider
    // exactly once.
    void start() override { ++starts; }
    void setUserId(const std::string& id) override { userIds.push_back(id); }
    void log(const EnrichedAnalyticsEvent& event) override { events.push_back(event); }
    void setUserProperty(const UserProperty& property) override {
        // Only the property map is kept, so tests compare plain AnalyticsProperties values instead
        // of UserProperty objects.
        userProperties.push_back(property.userProperties());
    }

    int starts = 0;
    std::vector<std::string> userIds;
    std::vector<EnrichedAnalyticsEvent> events;
    std::vector<AnalyticsProperties> userProperties;
};

// Event with a freely chosen name, properties and log-once flag, for names such as "tap" or "e"
// that the tests need.
class ScreenEvent : public AnalyticsEvent {
public:
    ScreenEvent(std::string name, std::optional<AnalyticsProperties> properties, bool once = false)
        : name_(std::move(name)), properties_(std::move(properties)), once_(once) {}
    std::string name() const override { return name_; }
    std::optional<AnalyticsProperties> properties() const override { return properties_; }
    bool logEventOnce() const override { return once_; }

private:
    std::string name_;
    std::optional<AnalyticsProperties> properties_;
    bool once_;
};

class AnalyticsTest : public ::testing::Test {
protected:
    // The facade is pointed at this defaults object before any log call, so tests can read
    // loggedEventsKey back from the same object the facade writes to.
    void SetUp() override {
        defaults = std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
        Analytics::setUserDefaults(defaults);
    }
    void TearDown() override { Analytics::reset(); }

    // Returns the same shared provider the facade holds, so a test can inspect afterwards what was
    // forwarded to it.
    std::shared_ptr<RecordingProvider> install() {
        auto provider = std::make_shared<RecordingProvider>();
        Analytics::setProvider(provider);
        return provider;
    }

    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults;
};

TEST_F(AnalyticsTest, SetProviderStartsItAndForwardsIdentity) {
    auto provider = install();
    Analytics::setUserId("abc");
    EXPECT_EQ(provider->starts, 1);
    EXPECT_EQ(provider->userIds, std::vector<std::string>{"abc"});
}

// The second firstLaunch is dropped because its name is already in the stored list; the one that
// was sent carries first_event true.
TEST_F(AnalyticsTest, LogOnceEventIsSentOnceAndRemembered) {
    auto provider = install();
    Analytics::log(ApplicationEvent::firstLaunch());
    Analytics::log(ApplicationEvent::firstLaunch());

    ASSERT_EQ(provider->events.size(), 1u);
    // Built with the same three fields the facade fills, so the whole enriched event is compared
    // at once.
    const EnrichedAnalyticsEvent expected{"first_launch",
                                          AnalyticsProperties{{"first_event", true}}, true};
    EXPECT_EQ(provider->events[0], expected);
    EXPECT_EQ(defaults->stringList(Analytics::loggedEventsKey),
              std::vector<std::string>{"first_launch"});
}

// openFromShareExtension is not log-once: both calls go out, each with first_event true, and
// nothing is written under loggedEventsKey.
TEST_F(AnalyticsTest, OrdinaryEventsAreSentEveryTimeAsFirstEvents) {
    auto provider = install();
    Analytics::log(ApplicationEvent::openFromShareExtension(2));
    Analytics::log(ApplicationEvent::openFromShareExtension(3));

    ASSERT_EQ(provider->events.size(), 2u);
    for (const auto& event : provider->events) {
        EXPECT_EQ(event.name, "open_from_share_extension");
        EXPECT_EQ(event.properties->at("first_event"), AnalyticsValue(true));
    }
    // The images property carries the count given to the factory, 3 for the second call.
    EXPECT_EQ(provider->events[1].properties->at("images"), AnalyticsValue(std::int64_t{3}));
    EXPECT_FALSE(defaults->contains(Analytics::loggedEventsKey));
}

// The queued {source: map, n: 1} is updated to n = 2 by the later single add. "other" leaves the
// queue alone, and the first "tap" takes it, with the queued n overriding its own n = 0 while its
// own "own" key stays. The third "tap" then finds the queue empty.
TEST_F(AnalyticsTest, PendingPropertiesApplyToTheNextEventOfThatNameOnly) {
    auto provider = install();
    Analytics::addPropertiesToNextEvent({{"source", std::string("map")}, {"n", std::int64_t{1}}},
                                        "tap");
    Analytics::addPropertyToNextEvent("n", std::int64_t{2}, "tap");
    Analytics::log(ScreenEvent("other", std::nullopt));
    Analytics::log(
        ScreenEvent("tap", AnalyticsProperties{{"n", std::int64_t{0}}, {"own", std::string("x")}}));
    Analytics::log(ScreenEvent("tap", std::nullopt));

    ASSERT_EQ(provider->events.size(), 3u);
    // first_event is added to every event, even one logged with no properties at all.
    EXPECT_EQ(provider->events[0].properties, (AnalyticsProperties{{"first_event", true}}));
    EXPECT_EQ(provider->events[1].properties,
              (AnalyticsProperties{{"first_event", true},
                                   {"n", std::int64_t{2}},
                                   {"own", std::string("x")},
                                   {"source", std::string("map")}}));
    EXPECT_EQ(provider->events[2].properties, (AnalyticsProperties{{"first_event", true}}));
}

// After removal, the event of that name carries only the first_event the facade always adds.
TEST_F(AnalyticsTest, RemovedPendingPropertiesAreNotApplied) {
    auto provider = install();
    Analytics::addPropertyToNextEvent("k", true, "e");
    Analytics::removePropertiesForNextEvent("e");
    Analytics::log(ScreenEvent("e", std::nullopt));
    ASSERT_EQ(provider->events.size(), 1u);
    EXPECT_EQ(provider->events[0].properties, (AnalyticsProperties{{"first_event", true}}));
}

// Seeding the stored list with "e" makes first_event false even for an event that is not log-once,
// so the flag follows the stored list rather than the event's own once setting.
TEST_F(AnalyticsTest, FirstEventIsFalseForAnAlreadyLoggedOnceName) {
    auto provider = install();
    defaults->setStringList(Analytics::loggedEventsKey, {"e"});
    Analytics::log(ScreenEvent("e", std::nullopt));
    ASSERT_EQ(provider->events.size(), 1u);
    EXPECT_EQ(provider->events[0].properties->at("first_event"), AnalyticsValue(false));
}

// With no provider installed, the user id and the event are not kept for later, but the log-once
// name is still stored. The repeat firstLaunch after install is therefore dropped, and no id is
// replayed.
TEST_F(AnalyticsTest, WithoutProviderNothingIsSentButLogOnceIsRecorded) {
    Analytics::setUserId("ignored");
    Analytics::log(ApplicationEvent::firstLaunch());
    EXPECT_EQ(defaults->stringList(Analytics::loggedEventsKey),
              std::vector<std::string>{"first_launch"});

    auto provider = install();
    Analytics::log(ApplicationEvent::firstLaunch());
    EXPECT_TRUE(provider->events.empty());
    EXPECT_TRUE(provider->userIds.empty());
}

}  // namespace
