/*
 * Checks the map snapshot repository against the scripted fake snapshotter on a virtual-time
 * scheduler. Each test subscribes to one snapshot request, runs the scheduler, and then inspects
 * two things: the options the fake recorded and what reached the subscriber. The fixture builds
 * the repository with a scale of 2.0, so a 120 by 80 request comes back as a 240 by 160 image
 * drawn by the fake. A failure is checked for its conversion to a PlatformError and for exactly
 * one log line. A script that never answers must leave the outcome empty.
 */
#include <gtest/gtest.h>

#include "LocationUsage/MapFakes.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;

namespace {

class MapSnapshotterRepositoryTest : public ::testing::Test {
protected:
    // Holds what the subscription delivered; error stays null unless the failure handler ran, so
    // no image together with a null error means the stream neither emitted nor failed.
    struct Outcome {
        std::optional<QImage> image;
        rx::Error error;
    };

    Outcome snapshot() {
        Outcome outcome;
        repository_.snapshot({-33.8568, 151.2153}, {0.01, 0.02}, {120, 80})
            .subscribe([&](const QImage& image) { outcome.image = image; },
                       [&](rx::Error error) { outcome.error = error; });
        // Drives the virtual clock so the fake's delayed reply fires before the outcome is read;
        // without it both fields would still be empty.
        scheduler_->start();
        return outcome;
    }

    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_ =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<location_test::SnapshotScript> script_ =
        std::make_shared<location_test::SnapshotScript>();
    // The 2.0 reaches the snapshot options as their scale, and the fake multiplies width and
    // height by it: 120 by 80 becomes 240 by 160.
    MapSnapshotterRepository repository_{
        std::make_shared<location_test::FakeSnapshotter>(script_, scheduler_), 2.0};
};

TEST_F(MapSnapshotterRepositoryTest, AsksForTheRegionAndSizeAndGivesThePlainImage) {
    const auto outcome = snapshot();
    ASSERT_TRUE(outcome.image.has_value());
    EXPECT_EQ(outcome.image->size(), QSize(240, 160));
    ASSERT_EQ(script_->asked.size(), 1u);
    const auto& options = script_->asked[0];
    EXPECT_EQ(options.center, (kit::maps::Coordinate{-33.8568, 151.2153}));
    EXPECT_EQ(options.latitudeDelta, 0.01);
    EXPECT_EQ(options.longitudeDelta, 0.02);
    EXPECT_EQ(options.width, 120);
    EXPECT_EQ(options.height, 80);
    EXPECT_EQ(options.scale, 2.0);
    EXPECT_FALSE(options.showsBuildings);
}

TEST_F(MapSnapshotterRepositoryTest, AFailureIsLoggedAndPassedOnAndNoAnswerNeverFinishes) {
    script_->error = kit::maps::MapError{"MKErrorDomain", 2, "The map server did not answer."};
    LogCapture log;
    auto outcome = snapshot();
    EXPECT_FALSE(outcome.image.has_value());
    ASSERT_NE(outcome.error, nullptr);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const PlatformError& error) {
        EXPECT_EQ(error, PlatformError("MKErrorDomain", 2, "The map server did not answer."));
    }
    EXPECT_EQ(log.count("MapSnapshotter failed with error: The map server did not answer."), 1u);

    // With answer false the fake records the request but schedules nothing, so after the scheduler
    // runs the stream must still have neither emitted nor failed.
    script_->answer = false;
    outcome = snapshot();
    EXPECT_FALSE(outcome.image.has_value());
    EXPECT_EQ(outcome.error, nullptr);
}

}  // namespace
