// Shared by the usage list's tests: a real usage store over user defaults and an image store in a
// temporary folder (the geocoder and snapshotter stood in at the machine's edge), seeded with
// entries as a user's history would hold them, and a few such entries.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LocationUsage/MapFakes.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "rx/VirtualTimeScheduler.h"

namespace location_list_testing {

inline Address address(std::optional<std::string> city, std::optional<std::string> country,
                       std::optional<std::string> street, std::optional<std::string> number,
                       std::optional<std::string> postalCode) {
    return Address(std::move(city), std::move(country), std::move(street), std::move(number),
                   std::move(postalCode));
}

inline LocationUsage usage(std::string id, Location location, std::optional<Address> where,
                           double timestamp, bool favorite = false) {
    return LocationUsage{std::move(id), location, std::move(where), timestamp, favorite};
}

// A 160×160 picture, the size the store keeps for an 80-point snapshot at pixel ratio 2.
inline QImage snapshotPicture(QRgb colour) {
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class UsageStoreOnDisk {
public:
    UsageStoreOnDisk() { EXPECT_TRUE(dir_.isValid()); }

    std::filesystem::path folder() const { return dir_.path().toStdString(); }
    std::filesystem::path imageFile(const std::string& id) const {
        return folder() / "images" / (id + ".jpg");
    }
    std::shared_ptr<kit::services::UserDefaults> defaults() const {
        return std::make_shared<kit::services::UserDefaults>(folder() / "defaults.json");
    }
    std::shared_ptr<ImageStore> images() const {
        return std::make_shared<ImageStore>([folder = folder()] { return folder / "images"; });
    }

    // The history as the store will read it when made.
    void seed(const std::vector<LocationUsage>& usages) const {
        defaults()->setData(LocationUsageRepository::kStorageKey, *encodeLocationUsages(usages));
    }
    void saveSnapshot(const std::string& id, QRgb colour) const {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(snapshotPicture(colour).save(&buffer, "JPEG", 95));
        images()->saveImage(JpegData(bytes.begin(), bytes.end()), id).subscribe([] {});
        ASSERT_TRUE(std::filesystem::exists(imageFile(id)));
    }

    std::shared_ptr<LocationUsageRepository> makeStore(
        std::shared_ptr<rx::VirtualTimeScheduler> clock) const {
        LocationUsageRepository::Environment environment;
        environment.now = [clock] {
            return 1700000000.0 + std::chrono::duration<double>(clock->clockNow()).count();
        };
        return std::make_shared<LocationUsageRepository>(
            std::make_shared<GeocoderRepository>(location_test::fakeGeocoders(geocoder, clock)),
            std::make_shared<MapSnapshotterRepository>(
                std::make_shared<location_test::FakeSnapshotter>(snapshots, clock), 2.0),
            images(), defaults(), std::move(environment));
    }

    std::shared_ptr<location_test::GeocoderScript> geocoder =
        std::make_shared<location_test::GeocoderScript>();
    std::shared_ptr<location_test::SnapshotScript> snapshots =
        std::make_shared<location_test::SnapshotScript>();

private:
    QTemporaryDir dir_;
};

// Places of a history: a full address, one without any, one with only a postal code.
inline const Location kLisbon{38.7223, -9.1393};
inline const Location kKyoto{35.0116, 135.7681};
inline const Location kOcean{-30.5, -120.25};
inline const Location kPostbox{47.3769, 8.5417};
inline const Location kBergen{60.3913, 5.3221};
inline const Location kCusco{-13.532, -71.9675};

}  // namespace location_list_testing
