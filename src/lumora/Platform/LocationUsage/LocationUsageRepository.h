// The history of places the user applied to photos: at most five recent entries plus any number
// of favourites, each with its address and an 80×80 map snapshot, kept in the user defaults
// ("recentLocations") and the image store. Every method may be called from any thread;
// mutations are serialized, and observers hear of a change synchronously on the thread that
// made it.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/Platform/LocationUsage/LocationUsage.h"
#include "rx/Completable.h"
#include "rx/Observable.h"

namespace di {
class Container;
}
namespace kit::services {
class UserDefaults;
}
class GeocoderRepositoryType;
class MapSnapshotterRepositoryType;
class ImageStoreType;

// An entry with its snapshot, none when the image store has no picture for it.
using LocationUsageWithImage = std::pair<LocationUsage, std::optional<QImage>>;

class LocationUsageRepositoryType {
public:
    virtual ~LocationUsageRepositoryType() = default;

    // The list in store order with the snapshots, at once and after every change. Shared: a
    // late observer gets the latest list at once.
    virtual rx::Observable<std::vector<LocationUsageWithImage>> allLocationUsage() const = 0;
    // Records that `location` was just applied: renews an entry at exactly that coordinate, or
    // looks up its address and snapshot and adds a recent entry. Fails, storing nothing, when
    // either lookup fails. Nothing happens before subscription.
    virtual rx::Completable writeRecentUsed(const Location& location) const = 0;
    // Replaces the entry with the same id or adds it: a favourite goes last, a recent entry
    // takes its place among the five newest.
    virtual void upsertUsage(const LocationUsage& usage) const = 0;
    // Removes the entry with that id and its snapshot.
    virtual void deleteUsage(const LocationUsage& usage) const = 0;
};

class LocationUsageRepositoryHolderType {
public:
    virtual ~LocationUsageRepositoryHolderType() = default;
    virtual std::shared_ptr<LocationUsageRepositoryType> locationUsageRepository() const = 0;
};

class LocationUsageRepository : public LocationUsageRepositoryType {
public:
    static constexpr const char* kStorageKey = "recentLocations";
    // An unreadable stored history is moved here (as it was) before the empty list replaces it.
    static constexpr const char* kUnreadableBackupKey = "recentLocationsUnreadable";
    static constexpr std::size_t kRecentLimit = 5;
    static constexpr double kSnapshotSpan = 0.0055;  // degrees, both directions
    static constexpr double kSnapshotSize = 80.0;    // points, both directions
    static constexpr int kSnapshotJpegQuality = 80;  // of 100, as the files are stored

    struct Environment {
        // Seconds since 1970-01-01 UTC; empty: the system clock.
        std::function<double()> now;
        // A fresh entry id; empty: a random UUID in lower case.
        std::function<std::string()> newId;
    };

    // Reads the stored history at once; from then on every change is stored as it happens.
    LocationUsageRepository(std::shared_ptr<GeocoderRepositoryType> geocoder,
                            std::shared_ptr<MapSnapshotterRepositoryType> snapshotter,
                            std::shared_ptr<ImageStoreType> images,
                            std::shared_ptr<kit::services::UserDefaults> defaults,
                            Environment environment = {});
    ~LocationUsageRepository() override;

    rx::Observable<std::vector<LocationUsageWithImage>> allLocationUsage() const override;
    rx::Completable writeRecentUsed(const Location& location) const override;
    void upsertUsage(const LocationUsage& usage) const override;
    void deleteUsage(const LocationUsage& usage) const override;

    // The list now, in store order.
    std::vector<LocationUsage> currentUsages() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    rx::Observable<std::vector<LocationUsageWithImage>> all_;
};

// Registers LocationUsageRepository as LocationUsageRepositoryType, container-wide, over the
// registered GeocoderRepositoryType, MapSnapshotterRepositoryType, ImageStoreType and
// kit::services::UserDefaults.
void registerLocationUsageRepository(di::Container& container);
