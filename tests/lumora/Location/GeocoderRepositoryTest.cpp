/*
 * Tests GeocoderRepository through the address use case, using geocoders from a scripted fake
 * factory that runs on a virtual-time scheduler. The script chooses the placemarks or error to
 * answer with, records each requested coordinate, and counts geocoders still alive. ask()
 * subscribes, runs the scheduler until it has no more work, and returns whatever arrived along
 * with its virtual time. The tests check that the first placemark becomes the address, that
 * failures become a logged PlatformError, and that every request gets its own geocoder, released
 * once it answers.
 */
#include <gtest/gtest.h>

#include "LocationUsage/MapFakes.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/Location/LocationUseCases.h"
#include "support/LogCapture.h"

using location_test::GeocoderScript;
using namespace std::chrono_literals;

namespace {

// Supplies the repository to the use-case mixin, whose address() builds the observable under test.
class PreviewContext : public GetAddressByLocationFromHolder {
public:
    explicit PreviewContext(std::shared_ptr<GeocoderRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<GeocoderRepositoryType> geocoderRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<GeocoderRepositoryType> repository_;
};

kit::maps::Placemark placemark(const char* locality, const char* country) {
    kit::maps::Placemark p;
    p.locality = locality;
    p.country = country;
    p.administrativeArea = "Île-de-France";
    return p;
}

class GeocoderRepositoryTest : public ::testing::Test {
protected:
    // The outer optional tells whether any value arrived. The inner one is the address, or nullopt
    // when the geocoder found no placemark. error stays null unless the error callback ran, and at
    // is the virtual time of whichever callback fired.
    struct Outcome {
        std::optional<std::optional<Address>> address;
        rx::Error error;
        rx::Scheduler::Duration at{};
    };

    Outcome ask(const Location& location) {
        Outcome outcome;
        // The subscription is held in a local until return, so it stays active while start() runs.
        auto subscription = context_.address(location).subscribe(
            [&](const std::optional<Address>& address) {
                outcome.address = address;
                outcome.at = scheduler_->clockNow();
            },
            [&](rx::Error error) {
                outcome.error = error;
                outcome.at = scheduler_->clockNow();
            });
        // Runs all scheduled virtual work, so the fake's delayed reply is delivered before the
        // outcome is returned.
        scheduler_->start();
        return outcome;
    }

    // scheduler_ and script_ are declared before context_, so both exist when context_'s
    // initializer hands them to the fake factory.
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_ =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<GeocoderScript> script_ = std::make_shared<GeocoderScript>();
    PreviewContext context_{
        std::make_shared<GeocoderRepository>(location_test::fakeGeocoders(script_, scheduler_))};
};

TEST_F(GeocoderRepositoryTest, TheFirstPlacemarkBecomesTheAddressAndNoneIsNoAddress) {
    struct Case {
        std::vector<kit::maps::Placemark> placemarks;
        std::optional<Address> expected;
    };
    // The second placemark in the first case is ignored. An empty list yields a delivered nullopt
    // rather than an error.
    const Case cases[] = {
        {{placemark("Paris", "France"), placemark("Boulogne", "France")},
         Address("Paris", "France", std::nullopt, std::nullopt, std::nullopt)},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        script_->placemarks = c.placemarks;
        LogCapture log;
        const auto outcome = ask({48.8584, 2.2945});
        ASSERT_TRUE(outcome.address.has_value());
        EXPECT_EQ(*outcome.address, c.expected);
        EXPECT_EQ(outcome.error, nullptr);
        EXPECT_EQ(log.count("reverseGeocodeLocation - getting address..."), 1u);
        EXPECT_EQ(log.count("reverseGeocodeLocation failed"), 0u);
    }
    // One request per case, and the coordinate passed on keeps the latitude and longitude
    // unchanged.
    ASSERT_EQ(script_->asked.size(), 2u);
    EXPECT_EQ(script_->asked[1], (kit::maps::Coordinate{48.8584, 2.2945}));
    // Zero live geocoders means each one was released after answering.
    EXPECT_EQ(script_->alive, 0) << "a geocoder outlived its request";
}

TEST_F(GeocoderRepositoryTest, AFailureIsLoggedAndPassedOnUnchanged) {
    script_->error = kit::maps::MapError{"NSURLErrorDomain", -1009, "The Internet is offline."};
    LogCapture log;
    const auto outcome = ask({-33.8568, 151.2153});
    EXPECT_FALSE(outcome.address.has_value());
    ASSERT_NE(outcome.error, nullptr);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const PlatformError& error) {
        // The platform error keeps the domain, code and message of the maps error unchanged.
        EXPECT_EQ(error, PlatformError("NSURLErrorDomain", -1009, "The Internet is offline."));
    }
    // The failure arrives at 30 ms of virtual time, when the fake answers, not at subscription.
    EXPECT_EQ(outcome.at, 30ms);
    EXPECT_EQ(log.count("reverseGeocodeLocation failed: The Internet is offline."), 1u);
}

TEST_F(GeocoderRepositoryTest, EachRequestGetsAFreshGeocoderKeptUntilItAnswers) {
    script_->placemarks = {placemark("Paris", "France")};
    int answered = 0;
    auto repository = context_.geocoderRepository();
    // Three requests go out before the scheduler runs, so three geocoders must be alive together
    // until their replies are delivered.
    for (int i = 0; i < 3; ++i) {
        repository->reverseGeocodeLocation(1.0 * i, 2.0,
                                           [&](std::optional<Address>, rx::Error) { ++answered; });
    }
    EXPECT_EQ(script_->alive, 3);
    scheduler_->start();
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(script_->alive, 0);

    // Nothing happens before subscription.
    const auto single = context_.address({5, 5});
    // Building the observable has not yet asked the geocoder. The count moves from 3 to 4 only on
    // subscribe.
    EXPECT_EQ(script_->asked.size(), 3u);
    single.subscribe([](const auto&) {});
    EXPECT_EQ(script_->asked.size(), 4u);
    // Drains the pending reply so the extra geocoder can answer.
    scheduler_->start();
}

}  // namespace
