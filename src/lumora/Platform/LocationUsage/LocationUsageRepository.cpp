/*
 * Keeps the user's location history in a behaviour relay, stores every change in user defaults as
 * JSON, and publishes the list joined with each entry's snapshot image. Every mutation goes
 * through State under one recursive mutex: it reads the relay, builds a new list and publishes it
 * only if that list encodes. writeRecentUsed either renews a matching entry's time or geocodes and
 * snapshots a new place, saves its picture and inserts it. Deletion and the recent limit remove
 * the images of entries that leave. State is shared by pointer, so deferred work can outlive the
 * call.
 */
#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"

#include <QBuffer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

#include "di/Container.h"
#include "kit/services/UserDefaults.h"
#include "kit/text/Uuid.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "lumora/Platform/Location/GeocoderRepository.h"
#include "lumora/Platform/MapSnapshotter/MapSnapshotterRepository.h"
#include "lumora/Platform/PhotoLibrary/detail/WhenAll.h"
#include "rx/BehaviorRelay.h"

namespace {

using Usages = std::vector<LocationUsage>;
using UsagesWithImages = std::vector<LocationUsageWithImage>;

struct Insertion {
    Usages list;
    std::vector<std::string> droppedIds;  // entries the limit pushed out of the list
};

// Favourites keep their order; recent entries are kept newest first, at most kRecentLimit.
Insertion insertRecent(const Usages& current, const LocationUsage& inserted) {
    Usages favorites;
    Usages recents;
    for (const auto& usage : current) {
        // Any entry with the inserted id is removed first, so re-inserting replaces it; the
        // inserted entry always joins the recents, whatever its own flag.
        if (usage.id == inserted.id) continue;
        (usage.isFavorite ? favorites : recents).push_back(usage);
    }
    recents.push_back(inserted);
    // The stable sort keeps entries with equal timestamps in their earlier order, which puts the
    // inserted entry last among its equals.
    std::stable_sort(recents.begin(), recents.end(), [](const auto& a, const auto& b) {
        return a.lastUsedTimestamp > b.lastUsedTimestamp;
    });
    Insertion result;
    // With L as the limit and L recents already present, the new entry makes L+1; after sorting,
    // the oldest one (possibly the inserted entry itself) is reported and cut.
    for (std::size_t i = LocationUsageRepository::kRecentLimit; i < recents.size(); ++i) {
        result.droppedIds.push_back(recents[i].id);
    }
    if (recents.size() > LocationUsageRepository::kRecentLimit) {
        recents.resize(LocationUsageRepository::kRecentLimit);
    }
    // Favourites come first in the resulting list, followed by the recents.
    result.list = std::move(favorites);
    result.list.insert(result.list.end(), recents.begin(), recents.end());
    return result;
}

// Removes every entry with that id; an unknown id leaves the list unchanged.
Usages withoutId(const Usages& current, const std::string& id) {
    Usages list;
    std::copy_if(current.begin(), current.end(), std::back_inserter(list),
                 [&](const LocationUsage& usage) { return usage.id != id; });
    return list;
}

double systemNow() {
    using namespace std::chrono;
    // Seconds since the system clock's epoch, with the fractional part kept.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string randomId() {
    std::string id = kit::text::randomUuid();
    // The cast to unsigned char keeps tolower defined for every char value.
    for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

JpegData jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode returns empty bytes, which the caller reads as "no picture".
    if (!image.save(&buffer, "JPEG", LocationUsageRepository::kSnapshotJpegQuality)) return {};
    return JpegData(bytes.begin(), bytes.end());
}

std::optional<QImage> imageOf(const std::optional<JpegData>& data) {
    if (!data) return std::nullopt;
    QImage image;
    // Data that does not decode as JPEG also reads as no image, so one damaged file does not fail
    // the whole list.
    if (!image.loadFromData(data->data(), static_cast<int>(data->size()), "JPEG")) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

struct LocationUsageRepository::State {
    std::shared_ptr<GeocoderRepositoryType> geocoder;
    std::shared_ptr<MapSnapshotterRepositoryType> snapshotter;
    std::shared_ptr<ImageStoreType> images;
    std::shared_ptr<kit::services::UserDefaults> defaults;
    Environment environment;
    // Starts empty, so a repository with nothing stored publishes an empty list.
    rx::BehaviorRelay<Usages> relay{Usages{}};
    // Each mutation reads the whole list and puts a new one back; two at once would lose one.
    // Recursive: an observer may mutate from inside the notification of a change.
    std::recursive_mutex mutation;
    // Owns the persistence subscription, which ends when State is destroyed.
    rx::DisposeBag bag;

    // A list that cannot be stored never stored anything: the last one that could stays.
    void store(const Usages& usages) const {
        if (auto data = encodeLocationUsages(usages)) {
            defaults->setData(kStorageKey, std::move(*data));
        } else {
            SLogger::error([] {
                return std::string(
                    "LocationUsageRepository: the history has no JSON form; the "
                    "stored one is kept");
            });
        }
    }

    // Takes on `list` only if it can be stored (mutation held). An entry without a JSON form (a
    // coordinate or time that is not finite, text that is not UTF-8) would keep every later
    // list from being stored, so the change that brings it in is refused.
    bool accept(Usages list) {
        // Encoding here is only a test; store encodes the list again when the change arrives.
        if (!encodeLocationUsages(list)) {
            SLogger::error([] {
                return std::string(
                    "LocationUsageRepository: an entry without a JSON form was "
                    "refused; the history is unchanged");
            });
            return false;
        }
        relay.accept(std::move(list));
        return true;
    }

    void insert(const LocationUsage& usage) {
        Insertion insertion;
        {
            std::lock_guard lock(mutation);
            // Reading and replacing under one lock keeps another mutation from slipping in
            // between.
            insertion = insertRecent(relay.value(), usage);
            if (!accept(insertion.list)) return;
        }
        // Images are deleted after the lock is released; a refused list returns earlier and
        // deletes nothing.
        for (const auto& id : insertion.droppedIds) images->deleteImage(id);
    }
};

LocationUsageRepository::LocationUsageRepository(
    std::shared_ptr<GeocoderRepositoryType> geocoder,
    std::shared_ptr<MapSnapshotterRepositoryType> snapshotter,
    std::shared_ptr<ImageStoreType> images, std::shared_ptr<kit::services::UserDefaults> defaults,
    Environment environment)
    : state_(std::make_shared<State>()) {
    state_->geocoder = std::move(geocoder);
    state_->snapshotter = std::move(snapshotter);
    state_->images = std::move(images);
    state_->defaults = std::move(defaults);
    state_->environment = std::move(environment);
    // A missing clock or id source falls back to the system clock and random lower-case UUIDs.
    if (!state_->environment.now) state_->environment.now = systemNow;
    if (!state_->environment.newId) state_->environment.newId = randomId;

    // With no stored data, the history stays empty and nothing is written.
    if (auto data = state_->defaults->data(kStorageKey)) {
        std::string reason;
        if (auto usages = decodeLocationUsages(*data, &reason)) {
            state_->relay.accept(std::move(*usages));
        } else {
            // Keep what the user had before the empty list replaces it.
            state_->defaults->setData(kUnreadableBackupKey, *data);
            // The dereference relies on an empty list always encoding.
            state_->defaults->setData(kStorageKey, *encodeLocationUsages({}));
            SLogger::error([&] {
                return std::string("LocationUsageRepository: the stored history cannot be read (") +
                       reason + "); it was kept under \"" + kUnreadableBackupKey +
                       "\" and the history starts empty";
            });
        }
    }

    // Stored on every change, whether or not anyone is watching the list.
    std::weak_ptr<State> weak = state_;
    // distinctUntilChanged followed by skip(1) drops the value the relay holds when this
    // subscribes, so the history just loaded is not written back.
    state_->relay.asObservable()
        .distinctUntilChanged()
        .skip(1)
        .subscribe([weak](const Usages& usages) {
            if (auto state = weak.lock()) state->store(usages);
        })
        .disposed(state_->bag);

    // Captures the image store rather than State, so the published stream does not keep State
    // alive.
    const auto imageStore = state_->images;
    // For each distinct list, loads every entry's image and waits for all of them; a newer list
    // replaces the pending loads through flatMapLatest.
    all_ =
        state_->relay.asObservable()
            .distinctUntilChanged()
            .flatMapLatest([imageStore](const Usages& usages) {
                std::vector<rx::Single<std::optional<JpegData>>> loads;
                loads.reserve(usages.size());
                for (const auto& usage : usages) {
                    // A failing load becomes no image instead of failing the whole list.
                    loads.push_back(imageStore->loadImage(usage.id).catchAndReturn(std::nullopt));
                }
                return photo_library_detail::whenAll(std::move(loads))
                    .map([usages](const std::vector<std::optional<JpegData>>& data) {
                        UsagesWithImages result;
                        result.reserve(usages.size());
                        for (std::size_t i = 0; i < usages.size(); ++i) {
                            // Pairing by index relies on whenAll returning results in the order of
                            // the loads.
                            result.emplace_back(usages[i], imageOf(data[i]));
                        }
                        return result;
                    })
                    .asObservable();
            })
            .shareReplay(1);
}

LocationUsageRepository::~LocationUsageRepository() = default;

rx::Observable<UsagesWithImages> LocationUsageRepository::allLocationUsage() const {
    return all_;
}

// A copy of the list as it is now, without images.
std::vector<LocationUsage> LocationUsageRepository::currentUsages() const {
    return state_->relay.value();
}

rx::Completable LocationUsageRepository::writeRecentUsed(const Location& location) const {
    const auto state = state_;
    // Deferred, so the search for an existing entry happens on each subscription rather than when
    // the completable is created.
    return rx::Completable::deferred([state, location]() -> rx::Completable {
        {
            std::lock_guard lock(state->mutation);
            // Entries match by equal location, not by id.
            const Usages current = state->relay.value();
            const auto found = std::find_if(
                current.begin(), current.end(),
                [&](const LocationUsage& usage) { return usage.location == location; });
            // Example: with A, B, C and B at this location, the list becomes A, C, B′. B′ keeps
            // B's id, address and favourite flag with a new time, and no geocoding or snapshot
            // happens.
            if (found != current.end()) {
                LocationUsage renewed = *found;
                renewed.lastUsedTimestamp = state->environment.now();
                Usages list;
                std::copy_if(
                    current.begin(), current.end(), std::back_inserter(list),
                    [&](const LocationUsage& usage) { return !(usage.location == location); });
                list.push_back(std::move(renewed));
                state->accept(std::move(list));
                // Completes at once, even when accept refused the new list.
                return rx::Completable::empty();
            }
        }
        // Runs after the lock is released, so other mutations may happen while the geocoder and
        // snapshotter work.
        const auto address =
            reverseGeocodeSingle(state->geocoder, location.latitude, location.longitude);
        const auto snapshot = state->snapshotter->snapshot({location.latitude, location.longitude},
                                                           {kSnapshotSpan, kSnapshotSpan},
                                                           {kSnapshotSize, kSnapshotSize});
        using Found = std::pair<std::optional<Address>, QImage>;
        // Waits for one address and one image, and take(1) ends after the first pair; if either
        // source fails, the completable fails and nothing is inserted.
        return rx::combineLatest(address.asObservable(), snapshot.asObservable(),
                                 [](const std::optional<Address>& a, const QImage& image) {
                                     return Found{a, image};
                                 })
            .take(1)
            .doOnNext([state, location](const Found& found) {
                LocationUsage usage;
                // The new id also names the entry's stored image.
                usage.id = state->environment.newId();
                usage.location = location;
                usage.address = found.first;
                usage.lastUsedTimestamp = state->environment.now();
                usage.isFavorite = false;
                // No picture for an entry that will be refused.
                if (!encodeLocationUsages({usage})) {
                    // Still passed to insert, where accept refuses the list and logs it, leaving
                    // the history unchanged.
                    state->insert(usage);
                    return;
                }
                // A picture that cannot be written only leaves the entry without one.
                if (auto jpeg = jpegOf(found.second); !jpeg.empty()) {
                    // The save is started but not awaited, and its result is discarded; the entry
                    // is inserted straight after.
                    state->images->saveImage(jpeg, usage.id).subscribe([] {});
                }
                // If the limit pushes any entries out, insert deletes their images.
                state->insert(usage);
            })
            .asCompletable();
    });
}

void LocationUsageRepository::upsertUsage(const LocationUsage& usage) const {
    // Non-favourites follow the recent-list rules, including the limit and its image deletion.
    if (!usage.isFavorite) {
        state_->insert(usage);
        return;
    }
    std::lock_guard lock(state_->mutation);
    // A favourite replaces any entry with its id and goes to the end of the list, outside the
    // recent limit; no image is deleted.
    Usages list = withoutId(state_->relay.value(), usage.id);
    list.push_back(usage);
    state_->accept(std::move(list));
}

void LocationUsageRepository::deleteUsage(const LocationUsage& usage) const {
    {
        std::lock_guard lock(state_->mutation);
        state_->accept(withoutId(state_->relay.value(), usage.id));
    }
    // Runs after the lock is released; the image deletion is requested even for an id that was not
    // in the list.
    state_->images->deleteImage(usage.id);
}

void registerLocationUsageRepository(di::Container& container) {
    // Its four dependencies come from the container and no Environment is passed, so the system
    // clock and random ids are used.
    container
        .autoRegister<LocationUsageRepository, GeocoderRepositoryType, MapSnapshotterRepositoryType,
                      ImageStoreType, kit::services::UserDefaults>(
            di::Scope::container,
            [](std::shared_ptr<GeocoderRepositoryType> geocoder,
               std::shared_ptr<MapSnapshotterRepositoryType> snapshotter,
               std::shared_ptr<ImageStoreType> images,
               std::shared_ptr<kit::services::UserDefaults> defaults) {
                return std::make_shared<LocationUsageRepository>(
                    std::move(geocoder), std::move(snapshotter), std::move(images),
                    std::move(defaults));
            })
        .implements<LocationUsageRepositoryType>();
}
