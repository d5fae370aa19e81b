// A usage store over real user defaults and a real image store in a temporary folder, with the
// geocoder and snapshotter stood in at the machine's edge and the clock on virtual time.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "LocationUsage/MapFakes.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"

// Each test gets its own temporary folder, which holds both the defaults file and the images
// folder, so no stored history or snapshot carries over between tests.
class LocationUsageFixture : public ::testing::Test {
protected:
    // 2023-11-14 22:13:20 UTC; virtual time runs on from here.
    static constexpr double kEpoch = 1700000000.0;

    std::filesystem::path folder() const { return dir_.path().toStdString(); }
    std::filesystem::path imageFile(const std::string& id) const {
        return folder() / "images" / (id + ".jpg");
    }

    // Each call builds a new UserDefaults over the same file, so a test can read or change the
    // stored value apart from the store's own instance.
    std::shared_ptr<kit::services::UserDefaults> openDefaults() const {
        return std::make_shared<kit::services::UserDefaults>(folder() / "defaults.json");
    }

    std::shared_ptr<LocationUsageRepository> makeStore() {
        LocationUsageRepository::Environment environment;
        // The store's clock reads the virtual scheduler as seconds added to kEpoch: after
        // advanceBy(100 ms), now() returns kEpoch + 0.1.
        environment.now = [scheduler = scheduler_] {
            return kEpoch + std::chrono::duration<double>(scheduler->clockNow()).count();
        };
        // The counter belongs to the fixture, not to the store. The first id in a test is
        // "entry-1", and a second makeStore in the same test continues the numbering.
        environment.newId = [this] { return "entry-" + std::to_string(++ids_); };
        return std::make_shared<LocationUsageRepository>(
            std::make_shared<GeocoderRepository>(
                location_test::fakeGeocoders(geocoder_, scheduler_)),
            std::make_shared<MapSnapshotterRepository>(
                std::make_shared<location_test::FakeSnapshotter>(snapshots_, scheduler_), 2.0),
            images_, openDefaults(), std::move(environment));
    }

    // Subscribes to writeRecentUsed and runs virtual time until both lookups have answered.
    rx::Error write(const LocationUsageRepository& store, const Location& location) {
        // Stays null unless writeRecentUsed reports an error, so a null return means success.
        rx::Error failure;
        bool completed = false;
        store.writeRecentUsed(location).subscribe([&] { completed = true; },
                                                  [&](rx::Error error) { failure = error; });
        // 100 ms of virtual time lets both the fake address lookup and the fake snapshot answer
        // before the result is checked.
        scheduler_->advanceBy(std::chrono::milliseconds(100));
        EXPECT_TRUE(completed || failure) << "writeRecentUsed did not finish";
        return failure;
    }

    // Moves the clock on so that entries get distinct, increasing timestamps.
    void later(int seconds = 10) { scheduler_->advanceBy(std::chrono::seconds(seconds)); }

    std::string stored() const {
        const auto data = openDefaults()->data(LocationUsageRepository::kStorageKey);
        return data ? std::string(data->begin(), data->end()) : std::string("<none>");
    }
    void store(const std::string& text) const {
        openDefaults()->setData(LocationUsageRepository::kStorageKey,
                                std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    QTemporaryDir dir_;
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_ =
        std::make_shared<rx::VirtualTimeScheduler>();
    // By default the fake geocoder answers with one placemark whose city is Paris and whose
    // country is France.
    std::shared_ptr<location_test::GeocoderScript> geocoder_ = [] {
        auto script = std::make_shared<location_test::GeocoderScript>();
        kit::maps::Placemark paris;
        paris.locality = "Paris";
        paris.country = "France";
        script->placemarks = {paris};
        return script;
    }();
    std::shared_ptr<location_test::SnapshotScript> snapshots_ =
        std::make_shared<location_test::SnapshotScript>();
    // The lambda captures this and calls folder() only when the image store asks for its folder,
    // by which time dir_ has already been built.
    std::shared_ptr<ImageStore> images_ =
        std::make_shared<ImageStore>([this] { return folder() / "images"; });
    int ids_ = 0;
};
