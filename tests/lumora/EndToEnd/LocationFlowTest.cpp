// Giving photos a location from the real window: the map, the search, typed coordinates and the
// computer's position, the confirmation and its failure. Files are read back with exiftool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <cmath>
#include <fstream>

#include "EndToEnd/LocationFlowFixture.h"
#include "kit/maps/view/MapView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "lumora/Scenes/Location/Map/PinDrop.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "support/AnalyticsEventLog.h"
#include "support/CommaDecimalLocale.h"

namespace {

using namespace app_window_test;
using namespace editing_test;

TEST_F(LocationFlowTest, AClickOnTheMapBecomesTheLocationOfTwoPhotos) {
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0, 1}));
    const auto files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    // Opening the location screen has sent at least two events, and the last of them records the
    // switch to the map source.
    ASSERT_GE(events_->events.size(), 2u);
    const auto& switched = events_->events.back();
    EXPECT_EQ(switched.name, "location_screen_switch_source");
    EXPECT_EQ(switched.properties->at("source"), AnalyticsValue(std::string("map")));
    EXPECT_FALSE(location()->confirmSelectionView()->isActionEnabled());
    EXPECT_FALSE(map()->pin());

    kit::maps::MapView* mapView = map()->mapView();
    // A point a third of the way across and halfway down the map, which the test clicks.
    const QPoint at(mapView->width() / 3, mapView->height() / 2);
    // The coordinates are computed before the click, while the map still shows the same region, so
    // they match the clicked pixel.
    const auto clicked = mapView->convertPointToCoordinate(at);
    // The diagonal neighbour gives the size of one pixel in degrees, which is the tolerance used
    // below.
    const auto nextPixel = mapView->convertPointToCoordinate(at + QPoint(1, 1));
    click(mapView, at);
    ASSERT_TRUE(waitUntil([&] { return map()->pin() != nullptr; })) << "no pin";
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());

    // The written position may differ from the computed one by at most one pixel's span on each
    // axis.
    const double latitudeStep = std::abs(nextPixel.latitude - clicked.latitude);
    const double longitudeStep = std::abs(nextPixel.longitude - clicked.longitude);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto gps = gpsOf(file);
        ASSERT_TRUE(gps);
        // Both chosen files must carry the clicked position.
        EXPECT_NEAR(gps->latitude, clicked.latitude, latitudeStep);
        EXPECT_NEAR(gps->longitude, clicked.longitude, longitudeStep);
    }
}

TEST_F(LocationFlowTest, APlaceFoundBySearchAndATypedCoordinateAreWritten) {
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0}));
    auto files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(QStringLiteral("Paris"), [](MapSearchItem& item) {
        return item.title() == QLatin1String("Paris") &&
               item.subtitle().contains(QLatin1String("France"));
    }));
    // A place from search is held to 0.01 degree, since its position comes from the search result;
    // typed coordinates below are held to 1e-7.
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    auto gps = gpsOf(files.front());
    ASSERT_TRUE(gps);
    EXPECT_NEAR(gps->latitude, 48.8566, 0.01);
    EXPECT_NEAR(gps->longitude, 2.3522, 0.01);

    // After confirmUpdate the editor is empty again, so a second photo is chosen and located in a
    // new round.
    ASSERT_NO_FATAL_FAILURE(choosePhotos({1}));
    files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(
        QStringLiteral("-33.8568, 151.2153"),
        [](MapSearchItem& item) { return item.subtitle() == text("SHOW_COORDINATE_ON_MAP"); }));
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    gps = gpsOf(files.front());
    ASSERT_TRUE(gps);
    EXPECT_NEAR(gps->latitude, -33.8568, 1e-7);
    EXPECT_NEAR(gps->longitude, 151.2153, 1e-7);
}

// Under a desktop locale with a decimal comma, the typed coordinate is read, shown, written and
// read back with a point.
TEST_F(LocationFlowTest, NumbersKeepTheirPointUnderACommaLocale) {
    // The comma locale stays in force for the whole test; active() makes sure the switch really
    // took effect, or the test would prove nothing.
    CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active());
    ASSERT_NO_FATAL_FAILURE(choosePhotos({2}));
    const auto files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(
        searchAndChoose(QStringLiteral("-33.8568, 151.2153"), [](MapSearchItem& item) {
            // The row title shows the numbers with points even though the locale uses commas.
            return item.title() == QLatin1String("lat. -33.8568 lon. 151.2153");
        }));
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    const auto gps = gpsOf(files.front());
    ASSERT_TRUE(gps);
    EXPECT_NEAR(gps->latitude, -33.8568, 1e-7);
    EXPECT_NEAR(gps->longitude, 151.2153, 1e-7);

    // The library reads it back: the photo now opens with its pin there.
    ASSERT_NO_FATAL_FAILURE(choosePhotos({2}));
    ASSERT_EQ(selectedFiles(), files);
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_TRUE(waitUntil([&] { return map()->pin() != nullptr; }));
    // A pin read back from the file matches to 1e-7, so the point decimal survived both the write
    // and the read.
    EXPECT_NEAR(map()->pin()->coordinate().latitude, -33.8568, 1e-7);
    EXPECT_NEAR(map()->pin()->coordinate().longitude, 151.2153, 1e-7);
}

TEST_F(LocationFlowTest, APhotoWithALocationOpensOnItsPinAndCancelChangesNothing) {
    // The two located photos are the oldest.
    ASSERT_NO_FATAL_FAILURE(choosePhotos({3}));
    const auto files = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_TRUE(waitUntil([&] { return map()->pin() != nullptr; }));
    // The pin comes from the location already stored in the photo, checked to 1e-9.
    EXPECT_NEAR(map()->pin()->coordinate().latitude, 48.8584, 1e-9);
    EXPECT_NEAR(map()->pin()->coordinate().longitude, 2.2945, 1e-9);
    // An existing location makes the update possible at once, with no new choice.
    EXPECT_TRUE(location()->confirmSelectionView()->isActionEnabled());

    // The count before the click marks where this test's events start; names(first) returns only
    // the later ones.
    const std::size_t first = events_->events.size();
    click(updateButton());
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alertTitle(),
              QString::fromStdString(kit::ui::localizedFormat("UPDATE_LOCATION_ALERT_TITLE", 1)));
    ASSERT_TRUE(alert()->tapAction(text("CANCEL")));
    ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));
    EXPECT_EQ(events_->names(first),
              (std::vector<std::string>{"location_screen_update_location_clicked",
                                        "location_screen_update_location_canceled"}));
    // Cancelling leaves the location screen on the same navigation stack.
    EXPECT_EQ(location()->navigationController(), navigation());
    // Cancel keeps the selection, so the update stays possible.
    EXPECT_TRUE(location()->confirmSelectionView()->isActionEnabled());
}

TEST_F(LocationFlowTest, AFailedUpdateShowsWhyAndASecondAttemptWorks) {
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0}));
    const auto files = selectedFiles();
    // Neither the photo nor its folder can be written. Modes do not bind the superuser, who
    // meets a photo damaged on disk instead.
    const fs::path photo = files.front();
    const std::string original = bytesOf(photo);
    // Write permission is removed for owner, group and others alike.
    fs::permissions(photo,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(library_, fs::perms::owner_write, fs::perm_options::remove);
    // When running as root, which ignores these modes, the photo is cut down to its first 40 bytes
    // so that the write still fails.
    if (::geteuid() == 0) std::ofstream(photo, std::ios::binary) << original.substr(0, 40);
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(QStringLiteral("10, 20"), [](MapSearchItem& item) {
        return item.subtitle() == text("SHOW_COORDINATE_ON_MAP");
    }));
    click(updateButton());
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    ASSERT_TRUE(alert()->tapAction(text("UPDATE")));
    // The failure alert is told apart from the confirmation by having a single action.
    ASSERT_TRUE(waitUntil([&] { return alert() && alert()->actions().size() == 1; }))
        << "no failure alert";
    EXPECT_EQ(alert()->actions().front().title, text("OK"));
    EXPECT_FALSE(alert()->alertTitle().isEmpty());
    ASSERT_TRUE(alert()->tapAction(text("OK")));
    ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));
    // A failed update leaves the photo without a location.
    EXPECT_FALSE(gpsOf(files.front()));

    // The folder and the photo get owner write back; as root, the saved bytes are written back so
    // the photo is whole again.
    fs::permissions(library_, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(photo, fs::perms::owner_write, fs::perm_options::add);
    if (::geteuid() == 0) std::ofstream(photo, std::ios::binary) << original;
    // The screen and its chosen coordinate are still there, so confirmUpdate retries the same
    // update.
    ASSERT_TRUE(location());
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    const auto gps = gpsOf(files.front());
    ASSERT_TRUE(gps);
    // The typed "10, 20" is written exactly, held to 1e-9.
    EXPECT_NEAR(gps->latitude, 10, 1e-9);
    EXPECT_NEAR(gps->longitude, 20, 1e-9);
}

// The computer's position comes from an NMEA log; the user allows its use when asked.
class MyLocationFlowTest : public LocationFlowTest {
protected:
    // The log is written and the variable set in the constructor, so both are in place before
    // SetUp runs. nmea_ can use home_ because the base class is built first.
    MyLocationFlowTest() {
        // An RMC sentence: 4916.4500 N is 49 degrees 16.45 minutes, so 49 + 16.45/60 = 49.274166;
        // 12311.1200 W is -(123 + 11.12/60) = -123.185333, the values checked below.
        std::ofstream(nmea_) << "$GPRMC,120000.00,A,4916.4500,N,12311.1200,W,0.0,0.0,010624,,,A*"
                                "46\r\n";
        ::setenv("LUMORA_NMEA_FILE", nmea_.c_str(), 1);
    }
    // The variable is removed so later tests in the same process do not read this log.
    ~MyLocationFlowTest() override { ::unsetenv("LUMORA_NMEA_FILE"); }

    fs::path nmea_ = home_.root() / "position.nmea";
};

TEST_F(MyLocationFlowTest, TheMyLocationButtonPutsThePinAtTheLoggedPosition) {
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0, 1}));
    ASSERT_NO_FATAL_FAILURE(openLocation());
    click(map()->myLocationButton());
    // Asked once; the answer is remembered.
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; })) << "no permission question";
    ASSERT_TRUE(alert()->tapAction(text("LOCATION_PERMISSION_ALLOW")));
    // Getting a position may take much longer than a screen change, so the wait is given a larger
    // limit.
    ASSERT_TRUE(waitUntil([&] { return map()->pin() != nullptr; }, 60000))
        << "the position never arrived";
    // The map is let to stop moving before the pin is read.
    ASSERT_TRUE(waitUntil([&] { return !map()->mapView()->isAnimating(); }));
    EXPECT_NEAR(map()->pin()->coordinate().latitude, 49.274166, 1e-5);
    EXPECT_NEAR(map()->pin()->coordinate().longitude, -123.185333, 1e-5);
    EXPECT_TRUE(location()->confirmSelectionView()->isActionEnabled());
}

}  // namespace
