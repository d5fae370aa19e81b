/*
 * Tests PhotoLibraryRepository::assets over shared image descriptors: a descriptor's name must
 * match a photo's filename without extension and without regard to case or Unicode normal form,
 * and only within the days spanned by the descriptors' dates. The fixture writes six JPEGs around
 * 10 to 12 March 2024. grantedLibrary waits for authorization and then for indexing, so queries
 * see every file. The cases are table-driven, and names() sorts the results so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

using namespace photo_library_test;
using kit::photos::Asset;

namespace {

// Sorting the filenames makes the comparison independent of the order in which the repository
// returns assets.
std::vector<std::string> names(const std::vector<Asset>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset.originalFilename);
    std::sort(result.begin(), result.end());
    return result;
}

class SharedPhotoAssetsTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        auto camera = folder("Camera");
        // The last second of 10 March still belongs to that day.
        writeJpeg(camera / "IMG_0001.JPG", localTime(2024, 3, 10, 23, 59, 59));
        // On 12 March, outside a window made only of 10 March dates.
        writeJpeg(camera / "IMG_0002.jpg", localTime(2024, 3, 12, 9, 0, 0));
        // Found only by the name "holiday"; the test gives it with its extension to show that such
        // a name matches nothing.
        writeJpeg(camera / "holiday.jpg", localTime(2024, 3, 10, 10, 0, 0));
        // One second after IMG_0001, yet on 11 March, so a descriptor dated 10 March must miss it.
        writeJpeg(camera / "IMG_0003.jpg", localTime(2024, 3, 11, 0, 0, 0));
        // A precomposed capital A with diaeresis, searched for below in lower case.
        writeJpeg(camera / "\u00c4rger.JPG", localTime(2024, 3, 10, 12, 0, 0));
        // "Été" decomposed: e and a combining acute accent.
        writeJpeg(camera / "E\u0301te\u0301.jpg", localTime(2024, 3, 10, 13, 0, 0));
    }

    std::shared_ptr<kit::photos::PhotoLibrary> grantedLibrary(kit::photos::FolderGrant grant) {
        auto library = openLibrary(grant);
        // The completion fulfils the promise and the wait blocks until then; the status is
        // ignored, because the grant passed in decides the answer.
        std::promise<void> granted;
        library->requestAuthorization(
            [&](kit::photos::AuthorizationStatus) { granted.set_value(); });
        granted.get_future().wait();
        // Waits for indexing to finish, so the asset queries see all six files.
        library->waitUntilIndexed();
        return library;
    }
};

// Names match whole and without case (in all of Unicode, in either normal form), within the
// days of the descriptors' dates.
TEST_F(SharedPhotoAssetsTest, FindsPhotosByNameWithinTheDaysOfTheirDates) {
    PhotoLibraryRepository repository(grantedLibrary(whole()), nullptr);
    struct Case {
        const char* name;
        std::vector<SharedImageInfo> infos;
        std::vector<std::string> expected;
    };
    // Worked window: in the first case both dates are 10 March, so IMG_0002 (12 March) is missed
    // although its name is given; in the second case the dates 12 and 10 March widen the window to
    // 10 through 12 March, and both photos are found.
    const Case cases[] = {
        {"lower-case name, same day",
         {{"img_0001", localTime(2024, 3, 10, 8)}, {"img_0002", localTime(2024, 3, 10, 9)}},
         {"IMG_0001.JPG"}},
        {"window spans from the earliest to the latest day",
         {{"IMG_0002", localTime(2024, 3, 12, 1)}, {"img_0001", localTime(2024, 3, 10, 1)}},
         {"IMG_0001.JPG", "IMG_0002.jpg"}},
        {"a name with its extension matches nothing",
         {{"holiday.jpg", localTime(2024, 3, 10, 1)}},
         {}},
        {"the next day starts a new window", {{"IMG_0003", localTime(2024, 3, 10, 1)}}, {}},
        {"no descriptors", {}, {}},
        {"case beyond ASCII", {{"\u00e4rger", localTime(2024, 3, 10, 1)}}, {"\u00c4rger.JPG"}},
        {"case and normal form differ",
         {{"\u00e9t\u00e9", localTime(2024, 3, 10, 1)}},
         {"E\u0301te\u0301.jpg"}},
        {"another letter matches nothing", {{"arger", localTime(2024, 3, 10, 1)}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case blocks on the repository's result before comparing.
        EXPECT_EQ(names(await(repository.assets(c.infos))), c.expected);
    }
}

}  // namespace
