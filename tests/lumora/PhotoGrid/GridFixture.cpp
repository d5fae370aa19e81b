/*
 * Sets up the photo-grid tests. GridTest writes dated JPEG folders, points Analytics at a test
 * defaults file and event log, opens a photo library, and builds the repository, collection and
 * context that a PhotoLibraryViewModel needs, all sharing one clock. HandOverClock forwards
 * scheduled work to a virtual time and signals each handover, so runUntil can run due work and
 * wait for more posted from other threads.
 */
#include "PhotoGrid/GridFixture.h"

#include <chrono>

#include "kit/photos/ImageManager.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/services/UserDefaults.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"

namespace photo_grid_test {

using photo_library_test::localTime;
using photo_library_test::writeJpeg;

rx::Disposable HandOverClock::schedule(std::function<void()> work) {
    auto disposable = time->schedule(std::move(work));
    handedOver();
    return disposable;
}

rx::Disposable HandOverClock::scheduleAfter(Duration delay, std::function<void()> work) {
    auto disposable = time->scheduleAfter(delay, std::move(work));
    handedOver();
    return disposable;
}

// Setting the flag under the mutex before notifying means a waiting runUntil cannot miss the post.
void HandOverClock::handedOver() {
    std::lock_guard lock(mutex_);
    pending_ = true;
    posted_.notify_all();
}

bool HandOverClock::runUntil(const std::function<bool()>& done) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Cleared before running work, so anything posted during or after the run sets it
            // again and the wait below returns at once instead of sleeping.
            pending_ = false;
        }
        time->advanceBy(Duration::zero());
        if (done()) return true;
        std::unique_lock lock(mutex_);
        // Gives up after ten seconds without new work and returns false, so a hung test fails
        // instead of blocking.
        if (!posted_.wait_for(lock, std::chrono::seconds(10), [this] { return pending_; }))
            return false;
    }
}

std::vector<std::string> EventLog::names() const {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.name);
    return result;
}

void GridTest::SetUp() {
    tripFolder = folder("Trip");
    for (int day = 1; day <= 5; ++day) {
        trip.push_back(tripFolder / ("day" + std::to_string(day) + ".jpg"));
        writeJpeg(trip.back(), localTime(2023, 7, day), 64, 48);
    }
    locatedFolder = folder("Located");
    located = locatedFolder / "summit.jpg";
    writeJpeg(located, localTime(2023, 8, 1), 64, 48);
    // Must succeed, or the located photo would carry no position.
    ASSERT_FALSE(std::holds_alternative<kit::photos::WriteError>(
        kit::photos::setLocation(located, kit::photos::GeoPoint{46.5, 8.0})));
    // Without EXIF the file time dates the photo; the write above moved it.
    std::filesystem::last_write_time(located,
                                     std::chrono::file_clock::from_sys(localTime(2023, 8, 1)));
    defaults = std::make_shared<kit::services::UserDefaults>(root() / "defaults.json");
    Analytics::setUserDefaults(defaults);
    Analytics::setProvider(events);
}

// Resets Analytics so a later test does not record into this fixture's event log or defaults.
void GridTest::TearDown() {
    Analytics::reset();
}

void GridTest::openWith(kit::photos::FolderGrant grant, const std::string& database,
                        const std::function<void(kit::photos::PhotoLibraryOptions&)>& adjust) {
    library = openLibrary(grant, database, adjust);
    // Answers the folder prompt and indexes, so tests can name assets before the grid opens.
    drain(*library);
    kit::photos::ImageManagerOptions options;
    options.cacheFolder = root() / "thumbnails";
    auto images = std::make_shared<ImageManagerSource>(
        std::make_shared<kit::photos::ImageManager>(std::move(options)));
    // Built in dependency order; the repository and collection get the same clock that the view
    // model later uses.
    repository = std::make_shared<PhotoLibraryRepository>(library, images, clock);
    fetchedCollection = std::make_shared<FetchedCollectionRepository>(repository, clock);
    context = std::make_shared<PhotoLibraryContext>(fetchedCollection, repository);
}

std::shared_ptr<PhotoLibraryViewModel> GridTest::makeViewModel(
    std::vector<kit::photos::Asset> preselected) {
    PhotoLibraryViewModel::Configuration configuration;
    configuration.preselected = std::move(preselected);
    // Each selection the view model reports is stored and each close is counted, for tests to
    // inspect.
    configuration.selection = [this](std::vector<kit::photos::Asset> chosen) {
        selections.push_back(std::move(chosen));
    };
    configuration.onClose = [this] { ++closes; };
    return std::make_shared<PhotoLibraryViewModel>(context, std::move(configuration), clock, clock);
}

kit::photos::Asset GridTest::assetFor(const std::filesystem::path& file) {
    auto album = folderAlbum(*library, file.parent_path());
    auto fetch = library->fetchAssets(album);
    for (std::size_t i = 0; i < fetch.count(); ++i) {
        auto asset = fetch.object(i);
        // equivalent compares files, not path text, so a differently spelled path to the same file
        // still matches.
        if (std::filesystem::equivalent(asset.path, file)) return asset;
    }
    // Records the failure but returns an empty asset so the test can continue.
    ADD_FAILURE() << "not indexed: " << file;
    return {};
}

}  // namespace photo_grid_test
