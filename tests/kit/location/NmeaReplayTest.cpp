/*
 * Replays a small NMEA log through Qt's NMEA position plugin to check that real fixes reach the
 * manager's observers. It also checks that the system source factory prefers the log named by an
 * environment variable over the one passed in. SetUp writes the log into a temporary directory and
 * skips the test when the plugin is not available. TearDown clears the variable so that no test
 * inherits another's setting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "kit/location/LocationManager.h"
#include "kit/location/QtPositionSource.h"

using kit::location::LocationManager;
using kit::location::Position;

namespace {

// Two fixes a second apart near the Eiffel Tower, as a GPS receiver logs them.
constexpr const char* kLog =
    "$GPRMC,120000.000,A,4851.5022,N,00217.6686,E,0.0,0.0,010124,,,A*6C\r\n"
    "$GPGGA,120000.000,4851.5022,N,00217.6686,E,1,08,0.9,35.0,M,47.0,M,,*6C\r\n"
    "$GPRMC,120001.000,A,4851.5100,N,00217.6700,E,0.0,0.0,010124,,,A*63\r\n"
    "$GPGGA,120001.000,4851.5100,N,00217.6700,E,1,08,0.9,35.0,M,47.0,M,,*63\r\n";

class NmeaReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto sources = kit::location::availablePositionSources();
        if (std::find(sources.begin(), sources.end(), "nmea") == sources.end()) {
            GTEST_SKIP() << "Qt's NMEA position plugin is not installed";
        }
        log_ = std::filesystem::path(dir_.path().toStdString()) / "walk.nmea";
        // Binary mode keeps the CRLF line endings exactly as written.
        std::ofstream(log_, std::ios::binary) << kLog;
    }
    void TearDown() override { unsetenv(kit::location::kNmeaFileVariable); }

    QTemporaryDir dir_;
    std::filesystem::path log_;
};

TEST_F(NmeaReplayTest, ALoggedFixReachesTheManagersObservers) {
    LocationManager::Options options;
    options.makeSource = [this] { return kit::location::makeNmeaReplaySource(log_); };
    // The headless prompt grants at once, so authorization is settled before updates start.
    options.prompt = kit::location::headlessPermissionPrompt(true);
    LocationManager manager(std::move(options));
    manager.requestWhenInUseAuthorization();
    ASSERT_EQ(manager.authorizationStatus(),
              kit::location::AuthorizationStatus::authorizedWhenInUse);

    std::vector<Position> received;
    auto subscription = manager.observePositions([&](const Position& p) { received.push_back(p); });
    manager.startUpdatingLocation();
    // The plugin reads the file on the event loop; wait for that I/O, not for a clock.
    QDeadlineTimer deadline(10000);
    while (received.empty() && !deadline.hasExpired()) {
        // Each call blocks for at most 50 ms waiting for events, so the loop ends soon after the
        // first fix arrives and gives up after 10 seconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_FALSE(received.empty());
    // 48°51.5022' N, 2°17.6686' E
    EXPECT_NEAR(received[0].coordinate.latitude, 48.0 + 51.5022 / 60.0, 1e-9);
    EXPECT_NEAR(received[0].coordinate.longitude, 2.0 + 17.6686 / 60.0, 1e-9);
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(received[0].timestamp.time_since_epoch())
            .count(),
        1704110400);  // 2024-01-01 12:00:00 UTC
    EXPECT_EQ(manager.location(), received.back());
    manager.stopUpdatingLocation();
    subscription.dispose();
}

TEST_F(NmeaReplayTest, TheSystemSourceReplaysTheLogNamedInTheEnvironmentFirst) {
    EXPECT_EQ(kit::location::makeNmeaReplaySource(log_.parent_path() / "missing.nmea"), nullptr);

    auto fromSetting = kit::location::makeSystemPositionSource(log_);
    ASSERT_NE(fromSetting, nullptr);
    EXPECT_EQ(fromSetting->name(), "nmea");

    setenv(kit::location::kNmeaFileVariable, (log_.parent_path() / "missing.nmea").c_str(), 1);
    // The variable names a missing file, so the result is null even though the argument names a
    // valid log.
    EXPECT_EQ(kit::location::makeSystemPositionSource(log_), nullptr)
        << "the environment's log wins over the setting";
    setenv(kit::location::kNmeaFileVariable, log_.c_str(), 1);
    auto fromEnvironment = kit::location::makeSystemPositionSource();
    ASSERT_NE(fromEnvironment, nullptr);
    EXPECT_EQ(fromEnvironment->name(), "nmea");
}

}  // namespace
