// The photo preview as the app presents it: the real storyboard's scene and embed segue, the
// scene's own registration in the container, the real controller, store and screen in an
// offscreen window over a stand-in for the photos source, animations and the main thread on
// virtual time. Only the photo library, the geocoder and the map snapshotter are scripted at the
// edge, and the test answers them by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

#include "../Routing/RoutingTestSupport.h"
#include "PhotoPreview/PhotoPreviewTestSupport.h"
#include "di/Container.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Location/LocationView.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewController.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScene.h"
#include "lumora/Scenes/Location/Photos/Preview/PreviewImage.h"
#include "rx/MainScheduler.h"
#include "support/AnalyticsEventLog.h"
#include "support/Clicks.h"

namespace {

using namespace photo_preview_testing;
using test_support::click;

// The asset's coordinates; the geocoder must be asked for exactly this point.
const Location kTower{48.8584, 2.2945};

// Stands for the photos source: opens the preview as its router does.
class PhotosSource : public kit::ui::ViewController {};

// Always authorized, with one empty indexing progress; image requests stay pending until the test
// answers them through photos, and the other queries give empty results or never emit.
class ScriptedPhotoLibrary : public PhotoLibraryRepositoryType {
public:
    rx::Observable<PhotoLibraryPermission> authorization() const override {
        return rx::Observable<PhotoLibraryPermission>::just(PhotoLibraryPermission::authorized);
    }
    rx::Observable<kit::photos::IndexingProgress> indexing() const override {
        return rx::Observable<kit::photos::IndexingProgress>::just({});
    }
    rx::Single<AssetImagePtr> image(const kit::photos::Asset&,
                                    kit::photos::PixelSize targetSize) const override {
        // Every requested target size is recorded, so tests can check the single 800 by 800
        // request.
        sizes.push_back(targetSize);
        return photos.make();
    }
    rx::Single<std::optional<kit::photos::Asset>> lastAsset(
        const kit::photos::AssetCollection&) const override {
        return rx::Single<std::optional<kit::photos::Asset>>::just(std::nullopt);
    }
    rx::Observable<FetchResultCollection> assets(
        const kit::photos::AssetCollection&) const override {
        return rx::Observable<FetchResultCollection>::never();
    }
    rx::Single<std::vector<kit::photos::Asset>> assets(
        const std::vector<SharedImageInfo>&) const override {
        return rx::Single<std::vector<kit::photos::Asset>>::just({});
    }
    rx::Single<std::vector<kit::photos::AssetCollection>> collections(
        const std::vector<kit::photos::CollectionType>&,
        kit::photos::CollectionSubtype) const override {
        return rx::Single<std::vector<kit::photos::AssetCollection>>::just({});
    }

    // Mutable because the overridden query methods are const.
    mutable Requests<AssetImagePtr> photos;
    mutable std::vector<kit::photos::PixelSize> sizes;
};

class ScriptedGeocoder : public GeocoderRepositoryType {
public:
    void reverseGeocodeLocation(double latitude, double longitude,
                                Completion completion) const override {
        // Keeps both the point and its completion, so the test answers the lookup later by calling
        // the completion itself.
        asked.push_back({latitude, longitude});
        completions.push_back(std::move(completion));
    }
    mutable std::vector<Location> asked;
    mutable std::vector<Completion> completions;
};

class ScriptedSnapshotter : public MapSnapshotterRepositoryType {
public:
    // Center and span are ignored; only the requested size is recorded.
    rx::Single<QImage> snapshot(MapCenter, MapSpan, MapSize size) const override {
        sizes.push_back(size);
        return snapshots.make();
    }
    mutable Requests<QImage> snapshots;
    mutable std::vector<MapSize> sizes;
};

class PhotoPreviewControllerTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // Main-thread deliveries run on the virtual clock, so they happen only inside advance();
        // TearDown clears the clock again.
        rx::setMainScheduler(clock);
        ASSERT_TRUE(home.isValid());
        // Analytics keeps its defaults in the temporary directory and reports to the event log the
        // tests inspect.
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        Analytics::setProvider(events);

        // The scripted services are registered under their interface types, so whatever the scene
        // registration resolves gets these objects.
        container->registerInstance<PhotoLibraryRepositoryType>(library);
        container->registerInstance<GeocoderRepositoryType>(geocoder);
        container->registerInstance<MapSnapshotterRepositoryType>(snapshotter);
        registerPhotoPreviewScene(*container);

        QString error;
        storyboard = loadAppStoryboard(container.get(), &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        // The LocationPhotos scene is built as a PhotosSource, so the storyboard's real segue can
        // present the preview from it.
        storyboard->registerControllerClass(QStringLiteral("LocationPhotosController"),
                                            [] { return std::make_shared<PhotosSource>(); });
        source = storyboard->instantiateViewController(QStringLiteral("LocationPhotos"));
        ASSERT_TRUE(source);
        // Shown in a window, so the visibility and geometry checks see laid-out widgets.
        window = routing_testing::shownWindow(source);

        asset.localIdentifier = "tower";
        // The no-location test resets this before open(), so the configuration factory copies the
        // asset without a place.
        asset.location = kit::photos::GeoPoint{kTower.latitude, kTower.longitude};
    }
    void TearDown() override {
        // The window goes before the source controller, and both go before analytics and the main
        // scheduler are reset and the base teardown runs.
        window.reset();
        source.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    // Opens the preview as the photos source does and lets it appear.
    PhotoPreviewController* open() {
        // A per-request factory registered on each open gives every preview a fresh configuration
        // holding the asset as it stands at that moment.
        container->registerFactory<PhotoPreviewViewModel::Configuration>(
            di::Scope::perRequest, [this](di::Resolver&) {
                auto configuration = std::make_shared<PhotoPreviewViewModel::Configuration>();
                configuration->asset = asset;
                configuration->setLocationHandler = [this](Location location) {
                    chosen.push_back(location);
                    // Whether the preview was still over the source when the choice arrived.
                    chosenWhilePresented.push_back(source->presentedViewController() != nullptr);
                };
                return configuration;
            });
        EXPECT_TRUE(source->performSegue(QStringLiteral("toPhotoLocationPreview")));
        // Advances virtual time so the presentation finishes before the controller is read back.
        advance(1);
        return preview();
    }
    PhotoPreviewController* preview() const {
        // Null when nothing is presented or the presented controller is not a preview, which is
        // how tests detect closing.
        return dynamic_cast<PhotoPreviewController*>(source->presentedViewController());
    }
    // Answers the photo request, then lets the main thread deliver it.
    void answerPhoto(AssetImagePtr photo) {
        // Answers the newest photo request; advance(0) runs only work already due, without moving
        // the clock.
        ASSERT_FALSE(library->photos.empty());
        library->photos.back().succeed(std::move(photo));
        advance(0);
    }

    QTemporaryDir home;
    std::shared_ptr<test_support::AnalyticsEventLog> events =
        std::make_shared<test_support::AnalyticsEventLog>();
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<ScriptedPhotoLibrary> library = std::make_shared<ScriptedPhotoLibrary>();
    std::shared_ptr<ScriptedGeocoder> geocoder = std::make_shared<ScriptedGeocoder>();
    std::shared_ptr<ScriptedSnapshotter> snapshotter = std::make_shared<ScriptedSnapshotter>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    kit::ui::ViewControllerPtr source;
    std::unique_ptr<kit::ui::Window> window;
    kit::photos::Asset asset;
    std::vector<Location> chosen;
    std::vector<bool> chosenWhilePresented;
};

TEST_F(PhotoPreviewControllerTest,
       ShowsProgressUntilThePhotoThenThePhotoWithItsPlaceOverItsCorner) {
    PhotoPreviewController* controller = open();
    ASSERT_TRUE(controller);
    EXPECT_EQ(events->names(), std::vector<std::string>{"location_screen_photo_preview_opened"});
    PhotoPreviewScreen* screen = controller->screen();
    ASSERT_TRUE(screen);
    // Embedded by the storyboard's segue, filling the preview.
    EXPECT_EQ(screen->window(), window.get());
    EXPECT_TRUE(screen->isVisible());
    // Exactly one photo request, at 800 by 800; one map snapshot 50 wide; one geocode, for the
    // tower.
    EXPECT_EQ(library->sizes, (std::vector<kit::photos::PixelSize>{{800, 800}}));
    ASSERT_EQ(snapshotter->sizes.size(), 1u);
    EXPECT_EQ(snapshotter->sizes[0].width, 50);
    EXPECT_EQ(geocoder->asked, std::vector<Location>{kTower});

    EXPECT_TRUE(screen->progressIndicator()->isVisible());
    EXPECT_TRUE(screen->progressIndicator()->isAnimating());
    // The indicator is shown at three times its natural size.
    EXPECT_EQ(screen->progressIndicator()->size(), screen->progressIndicator()->sizeHint() * 3);
    EXPECT_FALSE(screen->photoView()->isVisible());
    EXPECT_TRUE(screen->useButton()->isEnabled());
    EXPECT_EQ(screen->useButton()->text().toStdString(), kit::ui::localized("USE_THIS_LOCATION"));

    // The map and the address may come before the photo.
    geocoder->completions[0](kTowerAddress, nullptr);
    advance(0);
    EXPECT_EQ(screen->locationView()->address(), kTowerAddress);

    answerPhoto(drawnPhoto(1200, 800));
    EXPECT_FALSE(screen->progressIndicator()->isVisible());
    PreviewImage* photo = screen->photoView();
    ASSERT_TRUE(photo->isVisible());
    EXPECT_EQ(photo->image().size(), QSize(1200, 800));
    const QRect frame = photo->geometry();
    EXPECT_LE(frame.width(), window->width() - 2 * PhotoPreviewScreen::kMargin);
    // 1200 by 800 is 1.5 wide per unit of height; the fitted frame must keep that ratio within
    // 0.01.
    EXPECT_NEAR(double(frame.width()) / frame.height(), 1.5, 0.01);
    // Below the photo, centred, the button.
    const QRect button = screen->useButton()->geometry();
    EXPECT_GT(button.top(), frame.bottom());
    EXPECT_NEAR(button.center().x(), frame.center().x(), 1);

    LocationViewHosting* place = screen->locationView();
    EXPECT_TRUE(place->isVisible());
    // Compared with the photo's own rect, so the summary sits inside the photo, inset by
    // kLocationPadding from its bottom-right corner.
    EXPECT_EQ(place->geometry().bottomRight(),
              photo->rect().bottomRight() - QPoint(PhotoPreviewScreen::kLocationPadding,
                                                   PhotoPreviewScreen::kLocationPadding));
    EXPECT_TRUE(place->hostedView()->progress()->isVisible());
    const QImage map = solidImage({100, 100}, Qt::darkGreen);
    snapshotter->snapshots[0].succeed(map);
    advance(0);
    EXPECT_EQ(place->mapSnapshot(), map);
    EXPECT_TRUE(place->hostedView()->snapshotView()->isVisible());
}

TEST_F(PhotoPreviewControllerTest, APhotoFillsTheRoomItHasButIsNeverEnlargedBeyondItsPixels) {
    const struct {
        QSize photo;
        QSize shown;
    } cases[] = {
        // As wide as the window leaves room for, keeping its aspect.
        {{1200, 800}, {390 - 2 * PhotoPreviewScreen::kMargin, 238}},
        {{300, 200}, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.width());
        PhotoPreviewController* controller = open();
        ASSERT_TRUE(controller);
        answerPhoto(drawnPhoto(c.photo.width(), c.photo.height()));
        EXPECT_EQ(controller->screen()->photoView()->size(), c.shown);
        // Closing and advancing between rounds lets the next open present again from the same
        // source.
        controller->close();
        advance(1);
    }
}

TEST_F(PhotoPreviewControllerTest, NoAddressFoundShowsItsLineInsteadOfWaitingForever) {
    PhotoPreviewController* controller = open();
    ASSERT_TRUE(controller);
    answerPhoto(drawnPhoto(600, 800));
    // No address and no error: the no-address line replaces the placeholder, and no alert is
    // shown.
    geocoder->completions[0](std::nullopt, nullptr);
    advance(0);
    LocationView* place = controller->screen()->locationView()->hostedView();
    EXPECT_FALSE(place->placeholder()->isVisible());
    EXPECT_TRUE(place->noAddressLine()->isVisible());
    EXPECT_FALSE(controller->presentedAlert());
}

TEST_F(PhotoPreviewControllerTest, ClicksBesideTheContentOrEscapeCloseWithoutChoosing) {
    const struct {
        const char* name;
        std::function<void(PhotoPreviewController&)> close;
    } cases[] = {
        {"click on the backdrop",
         [](PhotoPreviewController& c) { click(c.screen(), QPoint(4, 4)); }},
        {"Escape",
         [](PhotoPreviewController& c) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // Sent to the use button, so Escape closes the preview even when a child widget
             // receives the key.
             QApplication::sendEvent(c.screen()->useButton(), &press);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, so the names check sees only this round's events.
        events->events.clear();
        PhotoPreviewController* controller = open();
        ASSERT_TRUE(controller);
        answerPhoto(drawnPhoto(1200, 800));
        PhotoPreviewScreen* screen = controller->screen();
        // Clicks on the photo and its place summary stay with the content.
        click(screen->photoView());
        click(screen->locationView());
        // Clicks on the content must leave the preview presented.
        advance(1);
        ASSERT_EQ(preview(), controller);

        c.close(*controller);
        advance(1);
        EXPECT_FALSE(preview());
        EXPECT_TRUE(chosen.empty());
        EXPECT_EQ(events->names(),
                  (std::vector<std::string>{"location_screen_photo_preview_opened",
                                            "location_screen_photo_preview_closed"}));
    }
}

TEST_F(PhotoPreviewControllerTest, ConfirmingClosesThePreviewFirstAndOnlyThenChoosesTheLocation) {
    PhotoPreviewController* controller = open();
    ASSERT_TRUE(controller);
    answerPhoto(drawnPhoto(1200, 800));
    click(controller->screen()->useButton());
    // The click is handled and its event logged, but the dismissal has not finished, so no
    // location is chosen yet.
    advance(0);
    EXPECT_EQ(events->names(1),
              std::vector<std::string>{"location_screen_photo_preview_location_selected"});
    // Closing, not yet closed: no choice yet.
    EXPECT_TRUE(chosen.empty());

    // The dismissal completes and only then does the handler run; the false flag proves the
    // preview had already left the source, and confirming logs no closed event.
    advance(1);
    EXPECT_FALSE(preview());
    EXPECT_EQ(chosen, std::vector<Location>{kTower});
    EXPECT_EQ(chosenWhilePresented, std::vector<bool>{false});
    EXPECT_EQ(events->count("location_screen_photo_preview_closed"), 0u);
}

TEST_F(PhotoPreviewControllerTest, APhotoWithoutLocationAlertsKeepsTheButtonOffAndStillShows) {
    // The location is removed before open(), so the configuration the factory copies has none.
    asset.location.reset();
    PhotoPreviewController* controller = open();
    ASSERT_TRUE(controller);
    advance(1);
    kit::ui::AlertController* alert = controller->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle().toStdString(), kit::ui::localized("ERROR"));
    EXPECT_EQ(alert->message().toStdString(),
              LumoraError::getLocationError().localizedDescription());
    // With no place, neither a map snapshot nor a geocode is requested.
    EXPECT_TRUE(snapshotter->sizes.empty());
    EXPECT_TRUE(geocoder->asked.empty());

    answerPhoto(drawnPhoto(800, 800));
    EXPECT_TRUE(controller->screen()->photoView()->isVisible());
    EXPECT_FALSE(controller->screen()->useButton()->isEnabled());
    // No place to summarise: no summary waiting forever for one.
    EXPECT_FALSE(controller->screen()->locationView()->isVisible());
    // The disabled button ignores the click, so no choice is made and nothing is logged.
    click(controller->screen()->useButton());
    advance(1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(events->count("location_screen_photo_preview_location_selected"), 0u);

    // Dismissed, the alert is gone from the state too; the preview stays.
    ASSERT_EQ(alert->actions().size(), 1u);
    // Taps the alert's only action to dismiss it.
    alert->tapAction(alert->actions().front().title);
    advance(1);
    EXPECT_FALSE(controller->presentedAlert());
    EXPECT_FALSE(controller->store()->state().alert);
    EXPECT_EQ(preview(), controller);
}

}  // namespace
