/*
 * Builds a PhotoLibrary directly with localizedSmartAlbumTitle as its smart album title function.
 * It then checks that the smart album titles follow the current UI language, switching the
 * language between fetches on that one library. The fixture's destructor restores English
 * afterwards.
 */
#include <gtest/gtest.h>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "kit/ui/Strings.h"
#include "lumora/Platform/PhotoLibrary/SmartAlbumTitles.h"

namespace photo_library_test {
namespace {

using kit::photos::AuthorizationStatus;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;

class SmartAlbumTitlesTest : public PhotoLibraryTest {
protected:
    // Restores English however the test ends, so later tests never inherit German or British
    // English.
    ~SmartAlbumTitlesTest() override { kit::ui::setLanguage("en"); }
};

// The library the app composes names its smart albums from the string tables, in the user's
// language.
TEST_F(SmartAlbumTitlesTest, SmartAlbumsAreNamedInTheUsersLanguage) {
    writeJpeg(folder("Pictures") / "a.jpg", localTime(2024, 5, 1, 12, 0));
    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = root() / "library.sqlite";
    options.picturesFolder = root() / "Pictures";
    options.watchFolders = false;
    // The prompt answers at once with a whole-library grant, so by the time drain returns the
    // library is authorized, as the next assertion requires.
    options.prompt = [grant = whole()](auto reply) { reply(grant); };
    options.smartAlbumTitle = localizedSmartAlbumTitle;
    const auto library = std::make_shared<kit::photos::PhotoLibrary>(std::move(options));
    drain(*library);
    ASSERT_EQ(library->authorizationStatus(), AuthorizationStatus::authorized);

    const struct {
        const char* language;
        std::vector<std::string> titles;
    } cases[] = {
        {"de_DE.UTF-8", {"Neueste", "Zuletzt hinzugefügt", "Videos", "Bildschirmfotos", "RAW"}},
        {"en_GB.UTF-8", {"Recents", "Recently Added", "Videos", "Screenshots", "RAW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language changes on the same library between fetches, so titles differing per case
        // show they are computed at fetch time, not fixed at construction.
        kit::ui::setLanguage(c.language);
        const auto albums =
            library->fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::any);
        std::vector<std::string> titles;
        for (const auto& album : albums.objects())
            titles.push_back(album.localizedTitle.value_or(""));
        EXPECT_EQ(titles, c.titles);
    }
}

}  // namespace
}  // namespace photo_library_test
