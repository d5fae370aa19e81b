// The photo preview feature on the test store and virtual time: the location read at once, the
// photo, the map snapshot and the address each requested with their sizes and answered
// independently, failures as alerts, an address lookup without a result, cancellation (also of
// a result that had already arrived) and the confirmation. The use cases are fakes at the edge,
// answered by hand.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "PhotoPreview/PhotoPreviewTestSupport.h"
#include "kit/ui/Strings.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewFeature.h"
#include "rx/VirtualTimeScheduler.h"
#include "store/TestStore.h"

namespace {

using namespace photo_preview_testing;
using F = PhotoPreviewFeature;
using State = F::State;
using Action = F::Action;
using TestStore = store::TestStore<State, Action>;

// kTowerPoint and kTower hold the same coordinates in the photo's type and in the feature's. The
// photo's GeoPoint is expected to reach the state as kTower. kHarbour is a second place, used to
// restart the requests that depend on the location.
const kit::photos::GeoPoint kTowerPoint{48.8584, 2.2945};
const Location kTower{48.8584, 2.2945};
const Location kHarbour{-33.8568, 151.2153};

// Holds the three arguments of one snapshot request, so a test can check the centre, span and size
// the feature asked for.
struct SnapshotAsk {
    MapCenter center;
    MapSpan span;
    MapSize size;
};

// Each request the preview makes records its arguments in the matching *Asks vector and returns a
// Single from Requests. That Single stays pending until the test calls succeed or fail on the
// entry with the same index. Members are mutable because the interface's methods are const.
class FakeUseCases : public PhotoPreviewUseCases {
public:
    rx::Single<QImage> snapshot(MapCenter center, MapSpan span, MapSize size) const override {
        snapshotAsks.push_back({center, span, size});
        return snapshots.make();
    }
    rx::Single<std::optional<Address>> address(const Location& location) const override {
        addressAsks.push_back(location);
        return addresses.make();
    }
    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override {
        photoAsks.push_back({asset, targetSize});
        return photos.make();
    }
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<kit::photos::Asset>&,
                                                  kit::photos::PixelSize) const override {
        // The preview has no use for the batch form, so a call fails the test. It still returns an
        // error Single, so the reducer can go on.
        ADD_FAILURE() << "the preview asks for one photo";
        return rx::Single<std::vector<AssetImagePtr>>::error(nullptr);
    }

    // Entries are indexed in call order: [0] is the first request, and [1] is the one a restart
    // makes.
    mutable Requests<QImage> snapshots;
    mutable Requests<std::optional<Address>> addresses;
    mutable Requests<AssetImagePtr> photos;
    mutable std::vector<SnapshotAsk> snapshotAsks;
    mutable std::vector<Location> addressAsks;
    mutable std::vector<std::pair<kit::photos::Asset, kit::photos::PixelSize>> photoAsks;
};

// Lifts a View action into Action by implicit conversion, so the send calls stay short.
Action view(F::View action) {
    return action;
}

// Builds an rx::Error as an exception_ptr. The runtime_error's text is what the test expects the
// alert to show.
rx::Error failure(const char* what) {
    return std::make_exception_ptr(std::runtime_error(what));
}

// The alert a failure is expected to produce: the localized "ERROR" title, the given message and a
// default third member.
F::AlertState errorAlert(const std::string& message) {
    return {kit::ui::localized("ERROR"), message, {}};
}

class PhotoPreviewFeatureTest : public ::testing::Test {
protected:
    // The default asset has a location, so appeared() receives a LocationExtracted without an
    // error. A test that removes the location must do it before makeStore, because makeStore
    // copies the asset into the environment.
    PhotoPreviewFeatureTest() {
        asset.localIdentifier = "tower";
        asset.location = kTowerPoint;
    }

    // Reads asset and useCases at call time, so a test may replace either before building the
    // store. The store runs on the shared virtual clock, so answers are delivered only as the test
    // store lets time pass.
    std::unique_ptr<TestStore> makeStore() {
        PhotoPreviewEnvironment environment;
        environment.asset = asset;
        environment.useCases = useCases;
        // Captures the fixture. Each store here is created and destroyed inside a single test
        // body.
        environment.confirmLocation = [this](Location location) { confirmed.push_back(location); };
        return std::make_unique<TestStore>(State{}, F(environment).reducer(), clock);
    }

    // onAppear with a located photo, up to the three requests it makes.
    std::unique_ptr<TestStore> appeared() {
        auto store = makeStore();
        store->send(view(F::OnAppear{}));
        // OnAppear asks for the photo. The location it extracts is what sets off the map and
        // address requests, as the restart test below shows.
        store->receive(F::LocationExtracted{kTowerPoint, nullptr},
                       [](State& state) { state.location = kTower; });
        return store;
    }

    kit::photos::Asset asset;
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<FakeUseCases> useCases = std::make_shared<FakeUseCases>();
    std::vector<Location> confirmed;
};

TEST_F(PhotoPreviewFeatureTest, OnAppearReadsTheLocationThenAsksForPhotoMapAndAddressAtTheirSizes) {
    auto store = appeared();

    ASSERT_EQ(useCases->photoAsks.size(), 1u);
    EXPECT_EQ(useCases->photoAsks[0].first, asset);
    // The extra parentheses keep the comma inside PixelSize's braces from splitting the macro's
    // arguments.
    EXPECT_EQ(useCases->photoAsks[0].second, (kit::photos::PixelSize{800, 800}));
    ASSERT_EQ(useCases->snapshotAsks.size(), 1u);
    const SnapshotAsk& map = useCases->snapshotAsks[0];
    EXPECT_EQ(map.center.latitude, kTower.latitude);
    EXPECT_EQ(map.center.longitude, kTower.longitude);
    EXPECT_EQ(map.span.latitudeDelta, 0.0055);
    EXPECT_EQ(map.span.longitudeDelta, 0.0055);
    EXPECT_EQ(map.size.width, 50);
    EXPECT_EQ(map.size.height, 50);
    EXPECT_EQ(useCases->addressAsks, std::vector<Location>{kTower});

    // Each part arrives on its own, in any order, and changes only its own field.
    const QImage snapshot = solidImage({100, 100}, Qt::darkGreen);
    const AssetImagePtr photo = drawnPhoto(8, 6);
    // The answers come in the reverse of the order they were asked: address, then map, then photo.
    useCases->addresses[0].succeed(kTowerAddress);
    store->receive(F::AddressExtracted{kTowerAddress, nullptr},
                   [](State& state) { state.address = kTowerAddress; });
    useCases->snapshots[0].succeed(snapshot);
    store->receive(F::MapSnapshotReady{snapshot, nullptr},
                   [&](State& state) { state.mapSnapshot = snapshot; });
    useCases->photos[0].succeed(photo);
    store->receive(F::PhotoExtracted{photo, nullptr}, [&](State& state) { state.photo = photo; });
    // All three requests have been answered and received, so the test store ends with nothing
    // outstanding.
    store->finish();
}

TEST_F(PhotoPreviewFeatureTest, APhotoWithoutLocationAlertsAsksForNoMapOrAddressButStillLoads) {
    // Cleared before makeStore, because the environment keeps its own copy of the asset.
    asset.location.reset();
    auto store = makeStore();
    store->send(view(F::OnAppear{}));
    const std::string message = LumoraError::getLocationError().localizedDescription();
    // Two exception_ptr values are equal only when they point to the same exception object. The
    // action is therefore matched by its error's description, not compared whole.
    store->receive(
        [&](const Action& action) {
            const auto* extracted = std::get_if<F::LocationExtracted>(&action);
            return extracted && localizedDescription(extracted->error) == message;
        },
        [&](State& state) { state.alert = errorAlert(message); });
    // Without a location there is nothing to centre a map on or look up, so neither request is
    // made.
    EXPECT_TRUE(useCases->snapshotAsks.empty());
    EXPECT_TRUE(useCases->addressAsks.empty());

    const AssetImagePtr photo = drawnPhoto(8, 6);
    // The photo does not depend on the location and is still requested once.
    ASSERT_EQ(useCases->photos.size(), 1u);
    useCases->photos[0].succeed(photo);
    store->receive(F::PhotoExtracted{photo, nullptr}, [&](State& state) { state.photo = photo; });
    // Dismissing the alert clears it, and nothing else happens.
    store->send(store::PresentationAction<store::NoAlertAction>::dismissed(),
                [](State& state) { state.alert.reset(); });
    store->finish();
}

// Each case fails exactly one of the three parts and answers the other two. The expected State
// lists its fields in declaration order. Only the failed part stays empty, and the alert is filled
// in below.
TEST_F(PhotoPreviewFeatureTest, EachFailureAlertsWithItsDescriptionAndLeavesTheOtherPartsAlone) {
    const QImage snapshot = solidImage({100, 100}, Qt::darkGreen);
    const AssetImagePtr photo = drawnPhoto(8, 6);
    const struct {
        const char* name;
        // Answers the three requests, one of them with a failure; returns the expected message.
        std::function<void(FakeUseCases&)> answer;
        std::string message;
        State expected;
    } cases[] = {
        {"photo",
         [&](FakeUseCases& u) {
             u.photos[0].fail(failure("the photo is unreadable"));
             u.snapshots[0].succeed(snapshot);
             u.addresses[0].succeed(kTowerAddress);
         },
         "the photo is unreadable",
         {std::nullopt, nullptr, kTower, snapshot, kTowerAddress, false}},
        {"photo that is no image",
         [&](FakeUseCases& u) {
             // A successful answer that carries no image counts as a failure. The alert uses
             // cannotGetImageData's description, and the photo stays null.
             u.photos[0].succeed(nullptr);
             u.snapshots[0].succeed(snapshot);
             u.addresses[0].succeed(kTowerAddress);
         },
         LumoraError::cannotGetImageData().localizedDescription(),
         {std::nullopt, nullptr, kTower, snapshot, kTowerAddress, false}},
        {"map",
         [&](FakeUseCases& u) {
             u.photos[0].succeed(photo);
             u.snapshots[0].fail(failure("no tiles"));
             u.addresses[0].succeed(kTowerAddress);
         },
         "no tiles",
         {std::nullopt, photo, kTower, std::nullopt, kTowerAddress, false}},
        {"address",
         [&](FakeUseCases& u) {
             u.photos[0].succeed(photo);
             u.snapshots[0].succeed(snapshot);
             u.addresses[0].fail(failure("geocoder offline"));
         },
         "geocoder offline",
         {std::nullopt, photo, kTower, snapshot, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case, created before appeared() builds the store, so the request
        // indexes start again at [0].
        useCases = std::make_shared<FakeUseCases>();
        auto store = appeared();
        c.answer(*useCases);
        // Lets every delivered answer run. The received actions are then dropped unchecked, so the
        // whole resulting state is compared at once.
        store->advance();
        store->skipReceivedActions();
        State expected = c.expected;
        expected.alert = errorAlert(c.message);
        EXPECT_EQ(store->state(), expected);
        store->finish();
    }
}

TEST_F(PhotoPreviewFeatureTest, AnAddressLookupWithoutResultIsItsOwnStateAndNoAlert) {
    auto store = appeared();
    // A lookup that succeeds without a result is not an error. It sets addressNotFound and shows
    // no alert.
    useCases->addresses[0].succeed(std::nullopt);
    store->receive(F::AddressExtracted{std::nullopt, nullptr},
                   [](State& state) { state.addressNotFound = true; });
    // A later lookup that finds one replaces the state.
    store->send(F::AddressExtracted{kTowerAddress, nullptr}, [](State& state) {
        state.address = kTowerAddress;
        state.addressNotFound = false;
    });
    // The photo and map requests were never answered, so they are left in flight on purpose.
    store->skipInFlightEffects();
}

TEST_F(PhotoPreviewFeatureTest, ARestartDropsTheRequestsInFlightAndTheirLateAnswers) {
    auto store = appeared();
    // A new location restarts the map and the address; a new appearance restarts the photo.
    store->send(F::LocationExtracted{{kHarbour.latitude, kHarbour.longitude}, nullptr},
                [](State& state) { state.location = kHarbour; });
    EXPECT_TRUE(*useCases->snapshots[0].disposed);
    EXPECT_TRUE(*useCases->addresses[0].disposed);
    EXPECT_FALSE(*useCases->snapshots[1].disposed);
    EXPECT_EQ(useCases->addressAsks, (std::vector<Location>{kTower, kHarbour}));
    // A second OnAppear disposes the first photo request. It also reads the tower location again,
    // which arrives at the receive below.
    store->send(view(F::OnAppear{}));
    EXPECT_TRUE(*useCases->photos[0].disposed);

    // Answers given to disposed requests produce no action. The only thing received is the
    // location from the second appearance.
    useCases->photos[0].succeed(drawnPhoto(4, 4));
    useCases->snapshots[0].succeed(solidImage({10, 10}, Qt::red));
    useCases->addresses[0].succeed(kTowerAddress);
    store->receive(F::LocationExtracted{kTowerPoint, nullptr},
                   [](State& state) { state.location = kTower; });
    store->skipInFlightEffects();
}

TEST_F(PhotoPreviewFeatureTest, AResultThatArrivedBeforeItsCancellationIsNotDelivered) {
    // The answers are given without letting time pass, so their deliveries are still waiting on
    // the clock when the effects are replaced.
    auto store = appeared();
    // All three answers are in, waiting for the main thread's turn...
    useCases->photos[0].succeed(drawnPhoto(4, 4));
    useCases->snapshots[0].succeed(solidImage({10, 10}, Qt::red));
    useCases->addresses[0].succeed(kTowerAddress);
    // ...when their effects are replaced.
    store->send(F::LocationExtracted{{kHarbour.latitude, kHarbour.longitude}, nullptr},
                [](State& state) { state.location = kHarbour; });
    store->send(view(F::OnAppear{}));
    store->receive(F::LocationExtracted{kTowerPoint, nullptr},
                   [](State& state) { state.location = kTower; });

    const AssetImagePtr photo = drawnPhoto(8, 6);
    // One photo request for each OnAppear. The first one's answer, already given, never reaches
    // the state.
    ASSERT_EQ(useCases->photos.size(), 2u);
    useCases->photos[1].succeed(photo);
    store->receive(F::PhotoExtracted{photo, nullptr}, [&](State& state) { state.photo = photo; });
    store->skipInFlightEffects();
}

TEST_F(PhotoPreviewFeatureTest, ConfirmingHandsTheLocationToTheEnvironmentOnly) {
    auto store = makeStore();
    // Confirming changes no state. confirmed is checked after advance, so any work scheduled on
    // the clock has run by then.
    store->send(view(F::ConfirmPhotoLocation{kHarbour}));
    store->advance();
    EXPECT_EQ(confirmed, std::vector<Location>{kHarbour});
    store->finish();
}

}  // namespace
