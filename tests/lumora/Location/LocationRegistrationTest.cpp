/*
 * Tests the functions that register the location, snapshotter, geocoder and usage repositories in
 * a di::Container. The first test registers fakes and a temporary settings file, then checks that
 * each repository resolves, is made once, and is built over those registered instances. The second
 * test registers only settings and a declining prompt. It checks that the registrations create the
 * manager, geocoder and snapshotter themselves, and that those answer for real.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>

#include "LocationUsage/MapFakes.h"
#include "di/Container.h"
#include "kit/location/FakePositionSource.h"
#include "kit/maps/MapData.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/Location/LocationRegistration.h"
#include "lumora/Platform/Location/LocationRepository.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"

using kit::location::test_support::FakePositionSource;
using kit::location::test_support::FakeSourceState;

namespace {

TEST(LocationRegistrationTest, TheRepositoriesAreMadeOnceOverWhatTheContainerHolds) {
    QTemporaryDir dir;
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    auto source = std::make_shared<FakeSourceState>();
    di::Container container;
    // The settings file lives in the temporary directory, so the test never touches the user's own
    // settings.
    container.registerInstance(std::make_shared<kit::services::UserDefaults>(
        dir.filePath(QStringLiteral("defaults.json")).toStdString()));
    container.registerInstance(std::make_shared<kit::location::PermissionPrompt>(
        kit::location::headlessPermissionPrompt(true)));
    container.registerInstance(
        std::make_shared<kit::maps::GeocoderFactory>(location_test::fakeGeocoders(
            std::make_shared<location_test::GeocoderScript>(), scheduler)));
    container.registerInstance<kit::maps::Snapshotter>(
        std::make_shared<location_test::FakeSnapshotter>(
            std::make_shared<location_test::SnapshotScript>(), scheduler));
    // The ImageStore factory captures dir by reference. This stays valid because dir is declared
    // before container and so outlives it. The store is also exposed as ImageStoreType.
    container
        .registerFactory<ImageStore>(
            di::Scope::container,
            [&](di::Resolver&) {
                return std::make_shared<ImageStore>(
                    [&] { return std::filesystem::path(dir.path().toStdString()) / "images"; });
            })
        .implements<ImageStoreType>();
    // The position source is the machine's edge: swap it before anything asks for the manager.
    kit::location::LocationManager::Options options;
    options.makeSource = [source] { return std::make_unique<FakePositionSource>(source); };
    options.prompt = kit::location::headlessPermissionPrompt(true);
    container.registerInstance(std::make_shared<kit::location::LocationManager>(options));

    registerLocationRepository(container);
    registerMapSnapshotterRepository(container);
    registerGeocoderRepository(container);
    registerLocationUsageRepository(container);

    auto location = container.resolve<LocationRepositoryType>();
    ASSERT_TRUE(location) << location.error().message();
    // Two resolves return the same pointer, so the repository is made once per container.
    EXPECT_EQ(location.value(), container.resolve<LocationRepositoryType>().value());
    // The registered manager, not a new one, gets the three-kilometre accuracy.
    EXPECT_EQ(container.resolve<kit::location::LocationManager>()->desiredAccuracy(),
              kit::location::kAccuracyThreeKilometers);
    // The headless prompt built with true grants the request, so the status becomes when-in-use.
    location->askLocationPermission();
    EXPECT_EQ(container.resolve<kit::location::LocationManager>()->authorizationStatus(),
              kit::location::AuthorizationStatus::authorizedWhenInUse);

    for (const bool resolved : {bool(container.resolve<GeocoderRepositoryType>()),
                                bool(container.resolve<MapSnapshotterRepositoryType>()),
                                bool(container.resolve<LocationUsageRepositoryType>())}) {
        EXPECT_TRUE(resolved);
    }
    // The usage repository is likewise shared between resolves.
    EXPECT_EQ(container.resolve<LocationUsageRepositoryType>().value(),
              container.resolve<LocationUsageRepositoryType>().value());
}

TEST(LocationRegistrationTest, WhatTheContainerLacksIsMadeFromTheRealPlatformParts) {
    QTemporaryDir dir;
    di::Container container;
    auto defaults = std::make_shared<kit::services::UserDefaults>(
        dir.filePath(QStringLiteral("defaults.json")).toStdString());
    container.registerInstance(defaults);
    // Built with false, this prompt declines every request.
    container.registerInstance(std::make_shared<kit::location::PermissionPrompt>(
        kit::location::headlessPermissionPrompt(false)));
    registerLocationRepository(container);
    registerMapSnapshotterRepository(container);
    registerGeocoderRepository(container);

    auto manager = container.resolve<kit::location::LocationManager>();
    ASSERT_TRUE(manager);
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(manager->authorizationStatus(), kit::location::AuthorizationStatus::denied);
    // Declined, or denied outright on a machine without a position service.
    EXPECT_NE(defaults->integer(kit::location::LocationManager::kAuthorizationKey),
              std::optional<std::int64_t>(4));

    // The maps kit's own geocoder and snapshotter stand behind the repositories.
    std::promise<std::optional<Address>> answer;
    auto answered = answer.get_future();
    // Both the value and the error callback fulfil the promise, so the wait below ends either way.
    // An error counts as no address.
    reverseGeocodeSingle(container.resolve<GeocoderRepositoryType>().value(), 48.8584, 2.2945)
        .subscribe([&](const std::optional<Address>& address) { answer.set_value(address); },
                   [&](rx::Error) { answer.set_value(std::nullopt); });
    // The reply comes from the geocoder's worker thread: wait for it, not for a clock.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The city and country are checked only when the gazetteer data file is present. Otherwise the
    // test only requires that an answer arrived.
    if (kit::maps::mapDataFile("gazetteer.sqlite")) {
        const auto address = answered.get();
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->city, "Paris");
        EXPECT_EQ(address->country, "France");
    }
    std::optional<QImage> snapshot;
    container.resolve<MapSnapshotterRepositoryType>()
        ->snapshot({48.8584, 2.2945}, {0.0055, 0.0055}, {80, 80})
        .subscribe([&](const QImage& image) { snapshot = image; });
    ASSERT_TRUE(snapshot.has_value()) << "the offline snapshot renders at once";
    // Dividing by the device pixel ratio gives the logical size. At ratio 2, for example, a
    // 160×160 pixel image counts as 80×80.
    EXPECT_EQ(snapshot->size() / snapshot->devicePixelRatio(), QSize(80, 80));
}

}  // namespace
