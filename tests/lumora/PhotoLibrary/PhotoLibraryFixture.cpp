/*
 * Builds each test's temporary world: a random folder under the system temp directory with a
 * Pictures folder, libraries over it whose prompts answer a fixed grant, and helpers that wait for
 * the library's queued work. The prompt counter is one shared int captured by every prompt
 * closure, so prompts() counts across all libraries a test opens.
 */
#include "PhotoLibrary/PhotoLibraryFixture.h"

#include <future>
#include <random>

namespace photo_library_test {

using namespace kit::photos;

void writeJpeg(const fs::path& file, std::chrono::system_clock::time_point date, int width,
               int height) {
    // An ASSERT here only returns from this helper; the calling test carries on.
    ASSERT_TRUE(photo_files::writePhoto(file, "JPEG", width, height, date)) << file;
}

PhotoLibraryTest::PhotoLibraryTest() {
    std::random_device random;
    // The random suffix keeps separate test runs' folders apart.
    root_ = fs::temp_directory_path() / ("lumora-photo-library-" + std::to_string(random()));
    fs::create_directories(root_ / "Pictures");
}

PhotoLibraryTest::~PhotoLibraryTest() {
    // The error_code overload, so a failed cleanup does not throw from the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

fs::path PhotoLibraryTest::folder(const std::string& name) {
    fs::path path = root_ / "Pictures" / name;
    fs::create_directories(path);
    return path;
}

FolderGrant PhotoLibraryTest::whole() const {
    // The whole-library grant names the Pictures root as its one folder.
    return {FolderGrant::Scope::wholeLibrary, {root_ / "Pictures"}};
}

FolderGrant PhotoLibraryTest::only(const std::vector<fs::path>& folders) const {
    return {FolderGrant::Scope::selectedFolders, folders};
}

FolderGrant PhotoLibraryTest::declined() {
    return {FolderGrant::Scope::declined, {}};
}

std::shared_ptr<PhotoLibrary> PhotoLibraryTest::openLibrary(
    FolderGrant grant, const std::string& database,
    const std::function<void(PhotoLibraryOptions&)>& adjust) {
    PhotoLibraryOptions options;
    options.databaseFile = root_ / database;
    options.picturesFolder = root_ / "Pictures";
    options.watchFolders = false;
    // Each prompt adds one to the shared counter and replies at once with the captured grant.
    options.prompt = [grant, prompts = prompts_](std::function<void(FolderGrant)> reply) {
        ++*prompts;
        reply(grant);
    };
    if (adjust) adjust(options);
    return std::make_shared<PhotoLibrary>(std::move(options));
}

void PhotoLibraryTest::drain(PhotoLibrary& library) {
    auto done = std::make_shared<std::promise<void>>();
    auto answered = done->get_future();
    // The request is queued after everything before it, so its answer means earlier work ran;
    // indexing is then awaited too.
    library.requestAuthorization([done](AuthorizationStatus) { done->set_value(); });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    library.waitUntilIndexed();
}

void TwoAlbumsTest::SetUp() {
    trip = folder("Trip");
    home = folder("Home");
    writeJpeg(trip / "beach.jpg", localTime(2023, 7, 1));
    writeJpeg(trip / "dunes.jpg", localTime(2023, 7, 3));
    writeJpeg(home / "garden.jpg", localTime(2023, 5, 1));
    library = openLibrary(whole());
    drain(*library);
}

std::vector<std::string> names(const FetchResultCollection& collection) {
    std::vector<std::string> result;
    for (const kit::photos::Asset& asset : collection) result.push_back(asset.originalFilename);
    return result;
}

AssetCollection PhotoLibraryTest::folderAlbum(PhotoLibrary& library, const fs::path& folder) {
    auto albums = library.fetchAssetCollections(CollectionType::album, CollectionSubtype::any);
    for (const auto& album : albums.objects()) {
        // fs::equivalent compares the folders themselves, so different spellings of one path still
        // match.
        if (fs::equivalent(album.folder, folder)) return album;
    }
    // ADD_FAILURE rather than ASSERT, so the function can still return an empty collection.
    ADD_FAILURE() << "no album for " << folder;
    return {};
}

}  // namespace photo_library_test
