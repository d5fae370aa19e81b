#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "rx/VirtualTimeScheduler.h"

using namespace photo_library_test;
using kit::photos::Asset;

namespace {

// Trip holds two photos, Home one; the whole library is granted and indexed.
class AlbumChangesTest : public TwoAlbumsTest {};

// A photo is added while the album's stream starts. Whatever the background work has done by
// then (the fetch run but its result not yet watched, above all), the stream ends on the album
// as it is; a photo added to another album never makes it fetch again.
TEST_F(AlbumChangesTest, AChangeDuringTheFirstFetchIsNotMissed) {
    struct Case {
        const char* name;
        const char* folder;
        std::vector<std::string> last;
        std::size_t emissions;
    };
    const Case cases[] = {
        {"to the album", "Trip", {"harbour.jpg", "dunes.jpg", "beach.jpg"}, 2},
        {"elsewhere", "Home", {"dunes.jpg", "beach.jpg"}, 1},
    };
    int added = 0;
    for (const auto& c : cases) {
        // 0: right after the fetch ran, before its result is watched.
        for (int steps = 0; steps <= 4; ++steps) {
            SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(steps) + " steps");
            auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
            PhotoLibraryRepository repository(library, nullptr, scheduler);
            Recorder<FetchResultCollection> recorder;
            auto subscription =
                repository.assets(folderAlbum(*library, trip)).subscribe(recorder.observer());

            const auto photo = root() / "Pictures" / c.folder / "harbour.jpg";
            // Goes to the back of the queue `steps` times, so it lands behind that much of the
            // repository's own work, each piece of which queues the next.
            std::function<void(int)> landAfter = [&](int remaining) {
                if (remaining > 0) {
                    scheduler->schedule([&, remaining] { landAfter(remaining - 1); });
                    return;
                }
                writeJpeg(photo, localTime(2023, 7, 5));
                ASSERT_EQ(library->rescan().inserted, 1u);
                drain(*library);
                ++added;
            };
            scheduler->schedule([&] { landAfter(steps); });
            scheduler->start();

            ASSERT_EQ(added, 1);
            ASSERT_FALSE(recorder.values().empty());
            EXPECT_EQ(names(recorder.values().back()), c.last);
            EXPECT_EQ(recorder.values().size(), c.emissions);

            subscription.dispose();
            std::filesystem::remove(photo);
            library->rescan();
            drain(*library);
            added = 0;
        }
    }
}

}  // namespace
