#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "LocationUsage/MapFakes.h"
#include "di/Container.h"
#include "kit/location/FakePositionSource.h"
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
    EXPECT_EQ(location.value(), container.resolve<LocationRepositoryType>().value());
    EXPECT_EQ(container.resolve<kit::location::LocationManager>()->desiredAccuracy(),
              kit::location::kAccuracyThreeKilometers);
    location->askLocationPermission();
    EXPECT_EQ(container.resolve<kit::location::LocationManager>()->authorizationStatus(),
              kit::location::AuthorizationStatus::authorizedWhenInUse);

    for (const bool resolved : {bool(container.resolve<GeocoderRepositoryType>()),
                                bool(container.resolve<MapSnapshotterRepositoryType>()),
                                bool(container.resolve<LocationUsageRepositoryType>())}) {
        EXPECT_TRUE(resolved);
    }
    EXPECT_EQ(container.resolve<LocationUsageRepositoryType>().value(),
              container.resolve<LocationUsageRepositoryType>().value());
}

TEST(LocationRegistrationTest, WithoutARegisteredManagerOneIsMadeThatRemembersInTheDefaults) {
    QTemporaryDir dir;
    di::Container container;
    auto defaults = std::make_shared<kit::services::UserDefaults>(
        dir.filePath(QStringLiteral("defaults.json")).toStdString());
    container.registerInstance(defaults);
    container.registerInstance(std::make_shared<kit::location::PermissionPrompt>(
        kit::location::headlessPermissionPrompt(false)));
    registerLocationRepository(container);
    registerGeocoderRepository(container);

    auto manager = container.resolve<kit::location::LocationManager>();
    ASSERT_TRUE(manager);
    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(manager->authorizationStatus(), kit::location::AuthorizationStatus::denied);
    // Declined, or denied outright on a machine without a position service.
    EXPECT_NE(defaults->integer(kit::location::LocationManager::kAuthorizationKey),
              std::optional<std::int64_t>(4));

    // With no geocoder to make, a request fails instead of hanging.
    rx::Error failure;
    container.resolve<GeocoderRepositoryType>()->reverseGeocodeLocation(
        1, 2, [&](std::optional<Address>, rx::Error error) { failure = error; });
    EXPECT_NE(failure, nullptr);
}

}  // namespace
