// The location screen over the app's storyboard on virtual time: the sources swapped into its
// container, the shared selection, and the confirm step with its alerts, writes and finish.
// The two writes are held open by the test, so their order and overlap can be checked.
#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>

#include "../Routing/RoutingTestSupport.h"
#include "di/Container.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Finish/FinishScene.h"
#include "lumora/Scenes/Location/List/LocationListController.h"
#include "lumora/Scenes/Location/LocationContext.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "lumora/Views/BatchProgressView.h"
#include "lumora/Views/ConfirmSelection.h"
#include "rx/MainScheduler.h"
#include "support/AnalyticsEventLog.h"
#include "support/Clicks.h"
#include "support/TemporaryHome.h"

namespace {

using kit::ui::ViewController;
using Source = LocationViewModel::Source;

// Two distinct fixed locations; the tests compare them by equality in selections, alerts and
// recorded writes, so they only need to differ from each other and from a default Location.
const Location kTower{48.8584, 2.2945};
const Location kOpera{-33.8568, 151.2153};

using EventLog = test_support::AnalyticsEventLog;
using test_support::click;

// Both writes stay open until the test ends them.
class HeldWrites : public LocationUseCases {
public:
    // The two callbacks of one subscribed write. Calling complete or fail ends that write whenever
    // the test chooses, so the screen's waiting state can be checked in between.
    struct Pending {
        std::function<void()> complete;
        std::function<void(rx::Error)> fail;
    };

    // The count and location are recorded when the call is made, but a Pending entry is added only
    // when the returned Completable is subscribed. A call whose result is never subscribed
    // therefore shows up in written but not in photos.
    rx::Completable setLocation(std::vector<kit::photos::Asset> assets,
                                Location location) const override {
        written.push_back({assets.size(), location});
        return held(photos);
    }
    // Same pattern as setLocation: the location lands in recorded at call time and a Pending lands
    // in history on subscription.
    rx::Completable setRecentUsedLocation(const Location& location) const override {
        recorded.push_back(location);
        return held(history);
    }

    // Mutable because the overrides are const. written holds (number of assets, location) per
    // setLocation call; photos and history hold one Pending per subscription, in subscription
    // order.
    mutable std::vector<std::pair<std::size_t, Location>> written;
    mutable std::vector<Location> recorded;
    mutable std::vector<Pending> photos;
    mutable std::vector<Pending> history;

private:
    // The lambda captures a member vector by reference, so this HeldWrites must outlive every
    // subscription it hands out. The empty Disposable means disposing a subscription does not
    // remove or cancel its Pending; the test alone ends it.
    static rx::Completable held(std::vector<Pending>& into) {
        return rx::Completable::create([&into](auto onCompleted, auto onError) {
            into.push_back({onCompleted, onError});
            return rx::Disposable();
        });
    }
};

// An 8×8 picture whose rows are 24 bytes apart, so bytes holds 8 × 24 = 192 bytes, all set to
// 0x80. Its content does not matter; the screen only needs one image per selected asset.
AssetImagePtr solidImage() {
    kit::photos::Image image;
    image.width = image.height = 8;
    image.stride = 24;
    image.bytes.assign(8 * 24, 0x80);
    return std::make_shared<const kit::photos::Image>(std::move(image));
}

// With a location, it is copied into the asset's GeoPoint as latitude and longitude. Without one,
// the asset's location is left as default-constructed.
kit::photos::Asset asset(std::optional<Location> location = std::nullopt) {
    kit::photos::Asset made;
    if (location) made.location = kit::photos::GeoPoint{location->latitude, location->longitude};
    return made;
}

// One image is pushed per asset, so selectedImages and selectedAssets always have the same length
// and line up by index.
LocationViewModel::Configuration configuration(std::vector<kit::photos::Asset> assets) {
    LocationViewModel::Configuration made;
    made.selectedAssets = std::move(assets);
    for (std::size_t i = 0; i < made.selectedAssets.size(); ++i)
        made.selectedImages.push_back(solidImage());
    return made;
}

// Only a single asset that carries a location gives a starting selection; no location, or more
// than one photo even at the same place, starts with none.
TEST(LocationViewModelTest, StartsAtTheOnlyPhotosLocationAndOtherwiseWithNothing) {
    const struct {
        const char* name;
        std::vector<kit::photos::Asset> assets;
        std::optional<Location> expected;
    } cases[] = {
        {"one located photo", {asset(kTower)}, kTower},
        {"one photo without location", {asset()}, std::nullopt},
        {"two located photos", {asset(kTower), asset(kTower)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationViewModel model(configuration(c.assets), std::make_shared<HeldWrites>());
        rx::DisposeBag bag;
        // Starts as a non-empty Location so the nullopt case proves the subscription delivered a
        // value synchronously; if nothing were emitted, latest would still differ from both
        // expectations.
        std::optional<Location> latest = Location{};
        model.embedScreenConfiguration.selectedLocation
            .subscribe([&](const std::optional<Location>& value) { latest = value; })
            .disposed(bag);
        EXPECT_EQ(latest, c.expected);
    }
}

// The selection replays its current value to each new subscriber and drops a value equal to the
// last one.
TEST(LocationViewModelTest, RepeatsNoSelectionAndGivesLateSubscribersTheLatest) {
    LocationViewModel model(configuration({asset(), asset()}), std::make_shared<HeldWrites>());
    rx::DisposeBag bag;
    std::vector<std::optional<Location>> seen;
    model.embedScreenConfiguration.selectedLocation
        .subscribe([&](const std::optional<Location>& value) { seen.push_back(value); })
        .disposed(bag);
    const auto& set = model.embedScreenConfiguration.setSelectedLocation;
    set(kTower);
    set(kTower);
    set(kOpera);
    // The repeated kTower is delivered once, after the initial nullopt replay, so three sets give
    // three values in all.
    EXPECT_EQ(seen, (std::vector<std::optional<Location>>{std::nullopt, kTower, kOpera}));

    std::vector<std::optional<Location>> late;
    model.embedScreenConfiguration.selectedLocation
        .subscribe([&](const std::optional<Location>& value) { late.push_back(value); })
        .disposed(bag);
    // A late subscriber gets only the latest value, not the history.
    EXPECT_EQ(late, (std::vector<std::optional<Location>>{kOpera}));
}

// Two unlocated photos leave no selection, so the update must fail before touching either write.
TEST(LocationViewModelTest, UpdatingWithoutASelectionFailsWithoutWriting) {
    auto writes = std::make_shared<HeldWrites>();
    LocationViewModel model(configuration({asset(), asset()}), writes);
    std::exception_ptr failure;
    // The failure arrives synchronously during subscribe, which is why failure can be checked on
    // the next line without advancing time.
    model.setLocationForSelectedAssets.subscribe([] {}, [&](rx::Error error) { failure = error; });
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const LumoraError& error) {
        EXPECT_EQ(error.kind(), LumoraError::Kind::getLocationError);
    } catch (...) {
        ADD_FAILURE() << "not a LumoraError";
    }
    EXPECT_TRUE(writes->written.empty());
    EXPECT_TRUE(writes->recorded.empty());
}

// The screen pushed on a navigation stack the way the editor pushes it, with the app's
// storyboard; the map source is a plain stand-in here, recorded as it is made.
class LocationScreenTest : public routing_testing::VirtualTimeTest {
protected:
    // The main scheduler is pointed at the virtual clock first, so anything the screen schedules
    // runs only when the test advances time. The finish scene is registered before the storyboard
    // loads.
    void SetUp() override {
        VirtualTimeTest::SetUp();
        rx::setMainScheduler(clock);
        defaults = std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
        Analytics::setUserDefaults(defaults);
        Analytics::setProvider(log);
        registerFinishScene(*container);
        QString error;
        storyboard = loadAppStoryboard(container.get(), &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        // Each map the storyboard makes is a bare ViewController pushed onto maps, so maps.size()
        // counts how many times the map source was built.
        storyboard->registerControllerClass(QStringLiteral("LocationMapController"), [this] {
            auto map = std::make_shared<ViewController>();
            maps.push_back(map);
            return map;
        });
        // A plain root under the navigation stack gives the back and finish flows a screen to
        // return to.
        root = std::make_shared<ViewController>();
        navigation = std::make_shared<kit::ui::NavigationController>(root);
        window = routing_testing::shownWindow(navigation);
    }
    // The window goes first so every screen is destroyed while analytics and the scheduler are
    // still set; the rest is undone in reverse order of SetUp.
    void TearDown() override {
        window.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    // Builds the model with a completion counter and registers an injection for the "Location"
    // screen, so the storyboard's controller gets this model and a real router. It then pushes the
    // screen and advances one second so its scheduled start-up work runs.
    std::shared_ptr<LocationController> open(std::vector<kit::photos::Asset> assets) {
        auto made = configuration(std::move(assets));
        made.onLocationUpdateCompleted = [this] { ++completions; };
        model = std::make_shared<LocationViewModel>(made, writes);
        container->registerScreen<LocationController>(
            "Location", [this](LocationController& controller, di::Container& from) {
                controller.viewModel = model;
                // An aliasing shared_ptr with an empty owner: it points at the container but owns
                // nothing. Destroying the router never deletes the container, which must therefore
                // outlive the router.
                std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
                controller.router = std::make_unique<LocationRouter>(unowned, &controller);
            });
        auto screen = std::dynamic_pointer_cast<LocationController>(
            storyboard->instantiateViewController(QStringLiteral("Location")));
        navigation->pushViewController(screen, false);
        advance(1);
        return screen;
    }

    // The embedded source screen.
    ViewController* embedded(LocationController& screen) const {
        // Returns null unless there is exactly one child, so a stale source left beside a new one
        // also reads as null.
        return screen.children().size() == 1 ? screen.children().front().get() : nullptr;
    }

    bool confirmEnabled(LocationController& screen) const {
        return screen.confirmSelectionView()->isActionEnabled();
    }

    // Calls the confirm handler directly rather than clicking, then advances so the alert it
    // presents is on screen.
    void tapConfirm(LocationController& screen) {
        screen.confirmSelectionView()->onConfirmTap()();
        advance(1);
    }

    // The fake writes and the model live in the fixture, so tests can end writes and change the
    // selection after open returns.
    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<HeldWrites> writes = std::make_shared<HeldWrites>();
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<kit::ui::NavigationController> navigation;
    std::unique_ptr<kit::ui::Window> window;
    std::shared_ptr<LocationViewModel> model;
    std::vector<std::shared_ptr<ViewController>> maps;
    // Incremented by onLocationUpdateCompleted; it should reach 1 only when every write of an
    // update has succeeded.
    int completions = 0;
};

// On open the screen logs being shown and then switches to the map as its first source.
TEST_F(LocationScreenTest, OpensOnTheMapInItsContainerAndSwapsSourcesKeepingTheSelection) {
    auto screen = open({asset(), asset()});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QString::fromStdString(kit::ui::localized("CHOOSE_LOCATION")));
    EXPECT_EQ(log->names(),
              (std::vector<std::string>{"location_screen_shown", "location_screen_switch_source"}));
    EXPECT_EQ(log->events[1].properties->at("source"), AnalyticsValue(std::string("map")));
    // The screen itself stays on the stack; the map replaced the stand-in inside it.
    EXPECT_EQ(navigation->topViewController(), screen.get());
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(embedded(*screen), maps.front().get());
    EXPECT_EQ(maps.front()->view()->parentWidget(), screen->sourceContainer());
    EXPECT_EQ(maps.front()->view()->geometry(), screen->sourceContainer()->rect());
    EXPECT_EQ(screen->locationSourceSegmentedControl()->titles(),
              (QStringList{QString::fromStdString(kit::ui::localized("LOCATION_SOURCE_MAP")),
                           QString::fromStdString(kit::ui::localized("LOCATION_SOURCE_LIST")),
                           QString::fromStdString(kit::ui::localized("LOCATION_SOURCE_PHOTOS"))}));

    // A source gets the shared selection through the container and sets it there.
    auto shared = container->resolve<LocationViewModel::EmbedScreenConfiguration>();
    ASSERT_TRUE(shared);
    EXPECT_FALSE(confirmEnabled(*screen));
    shared.value()->setSelectedLocation(kTower);
    EXPECT_TRUE(confirmEnabled(*screen));

    kit::ui::SegmentedControl* control = screen->locationSourceSegmentedControl();
    // Visits list, photos, then the map again. Returning to index 0 builds a fresh map, which is
    // why maps reaches two, and index 2 is checked as not being that latest map.
    for (int index : {1, 2, 0}) {
        SCOPED_TRACE(index);
        emit control->selectedIndexChanged(index);
        advance(1);
        ASSERT_TRUE(embedded(*screen));
        EXPECT_EQ(embedded(*screen)->view()->parentWidget(), screen->sourceContainer());
        if (index == 0)
            EXPECT_EQ(embedded(*screen), maps.back().get());
        else if (index == 1)
            EXPECT_TRUE(dynamic_cast<LocationListController*>(embedded(*screen)));
        else
            EXPECT_NE(embedded(*screen), maps.back().get());
        // Each switch logs the source's analytics value, derived from the index through
        // LocationViewModel::source.
        EXPECT_EQ(
            log->events.back().properties->at("source"),
            AnalyticsValue(LocationViewModel::analyticsValue(*LocationViewModel::source(index))));
        // Resolved again after each swap, the selection still replays kTower synchronously, so the
        // subscription can be disposed at once. Swapping sources never clears the selection.
        auto again = container->resolve<LocationViewModel::EmbedScreenConfiguration>();
        ASSERT_TRUE(again);
        std::optional<Location> seen;
        again.value()
            ->selectedLocation.subscribe([&](const auto& value) { seen = value; })
            .dispose();
        EXPECT_EQ(seen, kTower);
    }
    EXPECT_EQ(maps.size(), 2u);
    // An index outside the three sources changes nothing.
    const auto before = log->events.size();
    // Index 5 maps to no source; no switch event is logged and the selection stays.
    emit control->selectedIndexChanged(5);
    advance(1);
    EXPECT_EQ(log->events.size(), before);
    EXPECT_TRUE(confirmEnabled(*screen));

    // The screen grows with the window; the embedded source follows.
    window->resize(1280, 800);
    advance(1);
    EXPECT_EQ(embedded(*screen)->view()->geometry(), screen->sourceContainer()->rect());
    EXPECT_GT(screen->sourceContainer()->width(), 1200);
}

// The single located photo preselects its place, so confirm is enabled without any set.
TEST_F(LocationScreenTest, OnePhotoWithALocationIsReadyToConfirmAtOnce) {
    auto screen = open({asset(kTower)});
    EXPECT_TRUE(confirmEnabled(*screen));
    // The action label and the one image shown come from the configuration's assets and images.
    EXPECT_EQ(screen->confirmSelectionView()->actionName(),
              QString::fromStdString(kit::ui::localized("UPDATE_PHOTOS")));
    EXPECT_EQ(screen->confirmSelectionView()->selectedImages().size(), 1u);
}

TEST_F(LocationScreenTest, CancelInTheConfirmationChangesNothing) {
    auto screen = open({asset(), asset(), asset()});
    model->embedScreenConfiguration.setSelectedLocation(kTower);
    // Only events from here on are checked, so the events logged on open do not matter.
    const auto first = log->events.size();
    tapConfirm(*screen);
    kit::ui::AlertController* alert = screen->presentedAlert();
    ASSERT_TRUE(alert);
    // The title is formatted with the asset count, 3 here; the same count is logged as assetsCount
    // on the click event.
    EXPECT_EQ(alert->alertTitle(),
              QString::fromStdString(kit::ui::localizedFormat("UPDATE_LOCATION_ALERT_TITLE", 3)));
    EXPECT_TRUE(alert->message().isEmpty());
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0].title, QString::fromStdString(kit::ui::localized("UPDATE")));
    EXPECT_EQ(alert->actions()[1].style, kit::ui::AlertActionStyle::cancel);
    EXPECT_EQ(log->events[first].properties->at("assetsCount"), AnalyticsValue(std::int64_t{3}));

    // tapAction finds the action by its title and returns false if no such action exists.
    ASSERT_TRUE(alert->tapAction(QString::fromStdString(kit::ui::localized("CANCEL"))));
    advance(1);
    EXPECT_EQ(log->names(first),
              (std::vector<std::string>{"location_screen_update_location_clicked",
                                        "location_screen_update_location_canceled"}));
    // Cancelling calls neither write, and the screen is left ready to confirm again with no alert.
    EXPECT_TRUE(writes->written.empty());
    EXPECT_TRUE(writes->recorded.empty());
    EXPECT_TRUE(confirmEnabled(*screen));
    EXPECT_EQ(screen->presentedAlert(), nullptr);
}

// The confirm alert's Update starts both writes together; the screen finishes only after both have
// completed.
TEST_F(LocationScreenTest, UpdateWritesPhotosAndHistoryAtOnceThenFinishesBackToTheRoot) {
    auto screen = open({asset(), asset()});
    model->embedScreenConfiguration.setSelectedLocation(kOpera);
    tapConfirm(*screen);
    ASSERT_TRUE(
        screen->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("UPDATE"))));
    advance(1);
    EXPECT_EQ(log->names().back(), "location_screen_update_location_confirmed");
    // Both run together and the screen waits for both.
    ASSERT_EQ(writes->photos.size(), 1u);
    ASSERT_EQ(writes->history.size(), 1u);
    EXPECT_EQ(writes->written.front(), std::make_pair(std::size_t{2}, kOpera));
    EXPECT_EQ(writes->recorded.front(), kOpera);
    EXPECT_TRUE(screen->activity()->isAnimating());
    EXPECT_FALSE(confirmEnabled(*screen));

    // With only the photo write done the screen keeps spinning and reports nothing.
    writes->photos.front().complete();
    advance(1);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(screen->activity()->isAnimating());
    writes->history.front().complete();
    // A hundredth of a second is enough for the completion callback, spinner stop and re-enabled
    // confirm; the finish screen appears only after a further second.
    advance(0.01);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(screen->activity()->isAnimating());
    EXPECT_TRUE(confirmEnabled(*screen));
    advance(1);
    auto* finish = dynamic_cast<FinishController*>(navigation->presentedViewController());
    ASSERT_TRUE(finish) << "no finish screen";

    // Five more seconds cover the finish screen's delay and dismissal, which takes the stack back
    // to the root without a second completion.
    advance(5);  // the finish screen's own delay and its dismissal
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(navigation->topViewController(), root.get());
    EXPECT_EQ(completions, 1);
}

// Any failed write ends the update at once with an alert; the screen can then be confirmed again.
TEST_F(LocationScreenTest, AFailedUpdateShowsWhyAndCanBeTriedAgain) {
    auto screen = open({asset(), asset()});
    model->embedScreenConfiguration.setSelectedLocation(kTower);
    const QString update = QString::fromStdString(kit::ui::localized("UPDATE"));
    tapConfirm(*screen);
    ASSERT_TRUE(screen->presentedAlert()->tapAction(update));
    advance(1);
    ASSERT_EQ(writes->photos.size(), 1u);
    // The error is delivered through the held photo write while the history write is still open.
    writes->photos.front().fail(
        std::make_exception_ptr(LumoraError::photoLibraryNoAuthorization()));
    advance(1);

    // The failure alert uses the error's localized description as its title and offers a single
    // OK.
    kit::ui::AlertController* failure = screen->presentedAlert();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->alertTitle().toStdString(),
              LumoraError::photoLibraryNoAuthorization().localizedDescription());
    ASSERT_EQ(failure->actions().size(), 1u);
    EXPECT_EQ(failure->actions()[0].title, QString::fromStdString(kit::ui::localized("OK")));
    EXPECT_FALSE(screen->activity()->isAnimating());
    EXPECT_TRUE(confirmEnabled(*screen));
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(failure->tapAction(failure->actions()[0].title));
    advance(1);

    // A late end of the other write does nothing more.
    writes->history.front().complete();
    advance(1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // A second attempt subscribes new writes, so photos now holds two entries and only the last
    // pair is ended.
    tapConfirm(*screen);
    ASSERT_TRUE(screen->presentedAlert()->tapAction(update));
    advance(1);
    ASSERT_EQ(writes->photos.size(), 2u);
    writes->photos.back().complete();
    writes->history.back().complete();
    advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(dynamic_cast<FinishController*>(navigation->presentedViewController()));
}

// More than a screenful: the history first, then one photo at a time under the progress cover;
// Cancel lets the photo in flight end and starts no other, and the finish screen counts.
TEST_F(LocationScreenTest, MoreThanAScreenfulUpdatesPhotoByPhotoAndCancelStopsAfterTheCurrent) {
    // Thirty photos take the batch path: the cover stays hidden until the update starts, the
    // history write runs alone first, and no photo write exists yet.
    auto screen = open(std::vector<kit::photos::Asset>(30, asset()));
    BatchProgressView* cover = screen->batchProgressView();
    ASSERT_TRUE(cover);
    EXPECT_FALSE(cover->isVisible());
    model->embedScreenConfiguration.setSelectedLocation(kTower);
    tapConfirm(*screen);
    ASSERT_TRUE(
        screen->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("UPDATE"))));
    advance(1);
    EXPECT_TRUE(cover->isVisible());
    // The cover spans the whole screen and starts at 0 of 30. It replaces the spinner, and confirm
    // is disabled while the cover is up.
    EXPECT_EQ(cover->geometry(), screen->view()->rect());
    EXPECT_EQ(cover->progressLabel()->text().toStdString(), batchProgressText({0, 30}));
    EXPECT_FALSE(screen->activity()->isAnimating());
    EXPECT_FALSE(confirmEnabled(*screen));
    ASSERT_EQ(writes->history.size(), 1u);
    EXPECT_TRUE(writes->photos.empty());
    // Copied out first: ending a write starts the next, which adds to the list.
    auto end = [&](std::size_t index) {
        // The Pending is copied before complete, because ending a write starts the next one, which
        // pushes onto photos and can invalidate a reference into the vector.
        ASSERT_LT(index, writes->photos.size());
        const auto pending = writes->photos[index];
        pending.complete();
        advance(0.01);
    };
    // Also copied before ending it, for the same reason. Ending the history write starts the first
    // photo write synchronously, with one asset.
    const auto history = writes->history[0];
    history.complete();
    ASSERT_EQ(writes->photos.size(), 1u);
    EXPECT_EQ(writes->written[0], std::make_pair(std::size_t{1}, kTower));
    end(0);
    end(1);
    // Two finished writes show 2 of 30, and a third write is already in flight.
    EXPECT_EQ(cover->progressLabel()->text().toStdString(), batchProgressText({2, 30}));
    ASSERT_EQ(writes->photos.size(), 3u);

    // Cancel disables itself and shows the status line, but the cover stays up while the current
    // photo is still being written.
    click(cover->cancelButton());
    EXPECT_FALSE(cover->cancelButton()->isEnabled());
    EXPECT_TRUE(cover->statusLabel()->isVisible());
    EXPECT_TRUE(cover->isVisible()) << "the photo in flight has not ended";
    // Ending the in-flight write starts no fourth one; the cover hides and the update counts as
    // completed, with three of thirty photos done.
    end(2);
    EXPECT_EQ(writes->photos.size(), 3u);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(completions, 1);
    advance(1);
    auto* finish = dynamic_cast<FinishController*>(navigation->presentedViewController());
    ASSERT_TRUE(finish) << "no finish screen";
    // The finish text adds the count line built from the done and total numbers to the localized
    // message.
    EXPECT_EQ(finish->infoTextLabel()->text().toStdString(),
              kit::ui::localized("PHOTO_LOCATIONS_UPDATED") + "\n" + batchCountText({3, 30}));
    // The fake keeps every callback it was handed, and so the runs they call back; the library
    // lets go of its callbacks once called.
    writes->photos.clear();
    writes->history.clear();
}

// A photo that fails does not stop the rest; the alert says why and how many were changed.
TEST_F(LocationScreenTest, ABatchFailureSaysWhyAndHowManyWereChanged) {
    // Twenty-six photos, with the fifth write failing partway through the batch.
    auto screen = open(std::vector<kit::photos::Asset>(26, asset()));
    model->embedScreenConfiguration.setSelectedLocation(kTower);
    tapConfirm(*screen);
    ASSERT_TRUE(
        screen->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("UPDATE"))));
    advance(1);
    const auto history = writes->history[0];
    history.complete();
    // No time is advanced inside the loop: each complete or fail starts the next write
    // synchronously, including right after the failure, so the batch goes on past it.
    for (std::size_t i = 0; i < 26; ++i) {
        ASSERT_EQ(writes->photos.size(), i + 1);
        const auto pending = writes->photos[i];
        if (i == 4)
            pending.fail(std::make_exception_ptr(LumoraError::photoLibraryNoAuthorization()));
        else
            pending.complete();
    }
    advance(1);
    kit::ui::AlertController* failure = screen->presentedAlert();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->alertTitle().toStdString(),
              LumoraError::photoLibraryNoAuthorization().localizedDescription());
    // The failure alert's message counts the photos that succeeded, 25 of 26, under the error's
    // description.
    EXPECT_EQ(failure->message().toStdString(), batchCountText({25, 26}));
    // After the batch fails the cover is gone, confirm is enabled again, and no completion is
    // reported.
    EXPECT_FALSE(screen->batchProgressView()->isVisible());
    EXPECT_TRUE(confirmEnabled(*screen));
    EXPECT_EQ(completions, 0);
    writes->photos.clear();
    writes->history.clear();
}

// At the threshold the update runs at once as before, without the cover.
TEST_F(LocationScreenTest, AScreenfulUpdatesAtOnceWithoutTheCover) {
    // At exactly kBatchThreshold photos a single setLocation call gets every asset, and the
    // spinner shows instead of the cover.
    auto small = open(std::vector<kit::photos::Asset>(kBatchThreshold, asset()));
    model->embedScreenConfiguration.setSelectedLocation(kTower);
    tapConfirm(*small);
    ASSERT_TRUE(
        small->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("UPDATE"))));
    advance(1);
    ASSERT_EQ(writes->written.size(), 1u);
    EXPECT_EQ(writes->written[0].first, kBatchThreshold);
    EXPECT_TRUE(small->activity()->isAnimating());
    EXPECT_FALSE(small->batchProgressView()->isVisible());
}

// The system back button is hidden and replaced by one image-only left item, whose action logs the
// click and pops back to the root.
TEST_F(LocationScreenTest, TheBackButtonReportsAndLeaves) {
    auto screen = open({asset()});
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    ASSERT_EQ(screen->navigationItem().leftBarButtonItems().size(), 1u);
    const auto back = screen->navigationItem().leftBarButtonItems().front();
    EXPECT_FALSE(back.image.isNull());
    back.action();
    advance(1);
    EXPECT_EQ(log->names().back(), "location_screen_back_button_clicked");
    EXPECT_EQ(navigation->topViewController(), root.get());
}

}  // namespace
