/*
 * Fills the location photos fixture. SetUp writes four September photos into a "Mixed" folder and
 * gives only the first and third a location. openWith wraps the opened library in a photos
 * context. makeViewModel builds the source's view model over that context, with a selection that
 * starts empty and a setter that records into selections.
 */
#include "LocationPhotos/LocationPhotosFixture.h"

#include "kit/photos/writer/MetadataWriter.h"

namespace location_photos_test {

using photo_library_test::localTime;
using photo_library_test::writeJpeg;

std::optional<std::vector<std::string>> shown(const std::vector<LocationPhotosSection>& sections) {
    // Only a missing section gives nullopt; a first section with no items gives an empty list.
    if (sections.empty()) return std::nullopt;
    std::vector<std::string> identities;
    for (const auto& cell : sections.front().items) identities.push_back(cell.identity);
    return identities;
}

void LocationPhotosTest::SetUp() {
    GridTest::SetUp();
    mixedFolder = folder("Mixed");
    const std::optional<kit::photos::GeoPoint> places[] = {
        kit::photos::GeoPoint{48.858370, 2.294481}, std::nullopt,
        kit::photos::GeoPoint{-33.856784, 151.215297}, std::nullopt};
    for (int day = 1; day <= 4; ++day) {
        mixed.push_back(mixedFolder / ("day" + std::to_string(day) + ".jpg"));
        writeJpeg(mixed.back(), localTime(2023, 9, day), 64, 48);
        // Indexed by day - 1; days 2 and 4 get no location, so their file time is never rewritten.
        const auto& place = places[day - 1];
        if (!place) continue;
        ASSERT_FALSE(std::holds_alternative<kit::photos::WriteError>(
            kit::photos::setLocation(mixed.back(), *place)));
        // Without EXIF the file time dates the photo; the write above moved it.
        std::filesystem::last_write_time(
            mixed.back(), std::chrono::file_clock::from_sys(localTime(2023, 9, day)));
    }
}

void LocationPhotosTest::openWith(kit::photos::FolderGrant grant) {
    GridTest::openWith(std::move(grant));
    // The context is built from the collection and repository after the base open; makeViewModel
    // reads photosContext, so openWith must run first.
    photosContext = std::make_shared<LocationPhotosContext>(fetchedCollection, repository);
}

std::shared_ptr<LocationPhotosViewModel> LocationPhotosTest::makeViewModel() {
    LocationViewModel::EmbedScreenConfiguration configuration;
    configuration.selectedLocation = rx::Observable<std::optional<Location>>::just(std::nullopt);
    configuration.setSelectedLocation = [this](Location location) {
        selections.push_back(location);
    };
    // The same virtual clock is passed for both schedulers, so all of the view model's work waits
    // for the test to advance it.
    return std::make_shared<LocationPhotosViewModel>(photosContext, std::move(configuration), clock,
                                                     clock);
}

}  // namespace location_photos_test
