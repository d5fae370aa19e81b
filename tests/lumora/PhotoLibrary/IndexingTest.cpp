/*
 * Tests the repository's indexing() stream over a real library of three photos whose scan the test
 * can hold. The library starts declined, so nothing is indexed; a later grant starts a scan that
 * the HeldScan hook pauses after the walk. The test can then see the middle state of three found
 * and none done, check a late subscriber's replay, open the gate and watch the scan finish.
 */
#include <gtest/gtest.h>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "rx/ImmediateScheduler.h"

using namespace photo_library_test;
using kit::photos::IndexingProgress;

namespace {

// Three photos, and a library that declined them at first.
class IndexingTest : public PhotoLibraryTest {
protected:
    // Three photos dated 1 to 3 July; the library opens declined and is drained, so its scan has
    // found nothing.
    void SetUp() override {
        const auto trip = folder("Trip");
        for (int day = 1; day <= 3; ++day)
            writeJpeg(trip / ("day" + std::to_string(day) + ".jpg"), localTime(2023, 7, day));
        library = openLibrary(declined(), "library.sqlite",
                              [&](kit::photos::PhotoLibraryOptions& options) {
                                  // The hook blocks the scan once files are found and none is
                                  // done, until held.open().
                                  options.afterScanBatch = held.hook();
                              });
        drain(*library);
        repository = std::make_shared<PhotoLibraryRepository>(library, nullptr,
                                                              rx::ImmediateScheduler::instance());
    }

    std::shared_ptr<kit::photos::PhotoLibrary> library;
    std::shared_ptr<PhotoLibraryRepository> repository;
    // Opens before the library goes, which waits for its scan.
    HeldScan held;
};

// A subscriber starts from the library's state as it is, follows the scan a grant starts, and
// hears nothing once it has left.
TEST_F(IndexingTest, StartsFromTheCurrentStateAndFollowsTheScan) {
    Recorder<IndexingProgress> recorder;
    auto subscription = repository->indexing().subscribe(recorder.observer());
    ASSERT_TRUE(recorder.waitForValues(1));
    // Not indexing and nothing found, because the grant is declined.
    EXPECT_EQ(recorder.values().front(), (IndexingProgress{false, 0, 0}));

    // Granting starts the scan, which stops at three found and none done.
    library->changeFolderGrant(whole());
    ASSERT_TRUE(recorder.waitUntil([](const auto& values) {
        return values.back() == IndexingProgress{true, 0, 3};
    }));
    Recorder<IndexingProgress> joining;
    auto joiningSubscription = repository->indexing().subscribe(joining.observer());
    // A newcomer gets only the current value.
    EXPECT_EQ(joining.values(), (std::vector<IndexingProgress>{{true, 0, 3}}));
    joiningSubscription.dispose();

    held.open();
    ASSERT_TRUE(recorder.waitUntil([](const auto& values) {
        return values.back() == IndexingProgress{false, 3, 3};
    }));
    // Every reported value keeps done at most found, and once files are found the count is always
    // 3.
    for (const auto& progress : recorder.values()) {
        EXPECT_LE(progress.done, progress.found);
        if (progress.found > 0) {
            EXPECT_EQ(progress.found, 3u);
        }
    }
    EXPECT_EQ(joining.values().size(), 1u);

    subscription.dispose();
    const auto heard = recorder.values().size();
    // After leaving, a new grant change and its finished scan add nothing to the recorder.
    library->changeFolderGrant(declined());
    library->waitUntilIndexed();
    EXPECT_EQ(recorder.values().size(), heard);
}

}  // namespace
