/*
 * Tests that performChanges sends edits and asset copies through the AssetFileWriter from the
 * options, writes creations from data into a granted folder, and reports each outcome through its
 * completion. FakeWriter takes the writer's place. It records every call under a mutex, so a test
 * can compare the exact call sequence, and it can be told to fail on one filename. The fixture
 * opens a library over two JPEGs with that writer, grants access and fetches the folder album.
 * perform() turns the asynchronous performChanges into a blocking call that returns the
 * completion's error and records which thread ran it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "LibraryFixture.h"

namespace kit::photos::testing {
namespace {

// Stands where the metadata writer goes: records each call, and makes the file-level effect
// the index can see (a location lands in a sidecar, a copy is a real copy).
class FakeWriter final : public AssetFileWriter {
public:
    // Records the call before checking failOn, so a failing call still shows in calls(). A null
    // location records and succeeds without writing any sidecar.
    std::optional<LibraryError> setLocation(const fs::path& file,
                                            const std::optional<GeoPoint>& location) override {
        record("location " + file.filename().string());
        // failOn holds a bare filename such as "b.jpg". On a match, the stored failure is returned
        // unchanged, and tests compare completions against it by equality.
        if (failOn == file.filename()) return failure;
        // The sidecar gives the index a file-level change to read back. The first test sees that
        // change as the asset's new location.
        if (location) {
            writeSidecar(file, std::to_string(location->latitude),
                         std::to_string(location->longitude));
        }
        return std::nullopt;
    }
    std::optional<LibraryError> setCreationDate(const fs::path& file,
                                                std::chrono::system_clock::time_point) override {
        // Records the call and succeeds, with nothing on disk, so tests can check it only through
        // calls().
        record("date " + file.filename().string());
        return std::nullopt;
    }
    // The copy sits beside the original as stem + " (no location)" + extension, so b.jpg becomes
    // "b (no location).jpg". With default options fs::copy_file throws if that name already
    // exists.
    CopyResult createCopyWithoutLocation(const fs::path& file) override {
        record("copy " + file.filename().string());
        const fs::path copy = file.parent_path() /
                              (file.stem().string() + " (no location)" + file.extension().string());
        fs::copy_file(file, copy);
        return {copy, std::nullopt};
    }

    // Counts the batch, then defers to the base class, so batching itself behaves as the real
    // writer's does and only the count is observed.
    std::unique_ptr<Batch> beginBatch() override {
        ++batches;
        return AssetFileWriter::beginBatch();
    }

    // Returns a copy taken under the lock, so the caller can compare it while library threads may
    // still be recording.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Atomic because beginBatch can run on a library thread while the test reads the count.
    std::atomic<int> batches{0};

    std::string failOn;
    // What setLocation returns on a failOn match. The third and fourth tests expect this exact
    // value to reach the completion.
    LibraryError failure{"LumoraWriterErrorDomain", 4, "disk full"};

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Each test gets a fresh library over lib holding a.jpg (2020-01-01) and b.jpg (2020-01-02). The
// tests rely on album.object(0) being a.jpg and object(1) being b.jpg, as the expected writer
// calls show.
class PerformChangesTest : public LibraryTest {
protected:
    void SetUp() override {
        lib = folder("lib");
        writeJpeg(lib / "a.jpg", {"2020:01:01 10:00:00", "Z", std::nullopt});
        writeJpeg(lib / "b.jpg", {"2020:01:02 10:00:00", "Z", std::nullopt});
        PhotoLibraryOptions o = options(whole({lib}));
        // Set before openWith, because the library takes its writer from the options it is opened
        // with.
        o.writer = writer;
        library = openWith(o);
        // Without a grant every change fails with accessDenied (see the last test), so each test
        // here needs authorization first.
        ASSERT_EQ(request(*library), AuthorizationStatus::authorized);
        album = library->fetchAssets(folderAlbum(*library, lib));
    }

    // Runs the block and waits for the completion; returns its error.
    std::optional<LibraryError> perform(std::function<void(ChangeRequests&)> block) {
        std::promise<std::optional<LibraryError>> done;
        library->performChanges(std::move(block), [&](std::optional<LibraryError> error) {
            // Stored before set_value, so the test thread sees the thread id once get() returns.
            completionThread = std::this_thread::get_id();
            done.set_value(std::move(error));
        });
        auto result = done.get_future();
        // Waits at most ten seconds. On timeout the test is marked failed and nullopt is returned,
        // which the caller would otherwise read as success.
        if (result.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return std::nullopt;
        }
        return result.get();
    }

    fs::path lib;
    // The same instance is handed to the library through the options, so the test inspects exactly
    // what the library wrote through.
    std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
    std::unique_ptr<PhotoLibrary> library;
    AssetFetchResult album;
    std::thread::id completionThread;
};

TEST_F(PerformChangesTest, EditsGoThroughTheWriterAndTheIndexFollowsBeforeCompletion) {
    // The observer is given album, so the change it receives carries details for that fetch result
    // at index 0.
    auto observer = std::make_shared<RecordingObserver>(std::vector<AssetFetchResult>{album});
    library->registerChangeObserver(observer);
    const Asset a = album.object(0);

    // Both edits go on a single change request for a, and the writer receives them in the order
    // they were set: location first, then date.
    const auto error = perform([&](ChangeRequests& requests) {
        auto& change = requests.changeRequest(a);
        change.setLocation(GeoPoint{45.5, -73.5});
        change.setCreationDate(utc(2020, 2, 2));
    });
    EXPECT_FALSE(error);
    // The completion runs on a thread other than the test's.
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_EQ(writer->calls(), (std::vector<std::string>{"location a.jpg", "date a.jpg"}));
    // The existing fetch result already reports the new location, so the index took in the edit no
    // later than the completion.
    EXPECT_EQ(album.object(0).location, (GeoPoint{45.5, -73.5}));

    const auto seen = observer->seen();  // delivered before the completion
    // Exactly one notification covers both edits to a.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].changed, std::vector<std::string>{a.localIdentifier});
    // details[0] belongs to album, the first fetch result the observer was given. It must exist
    // and list a as changed.
    ASSERT_TRUE(seen[0].details[0]);
    EXPECT_EQ(seen[0].details[0]->changedIdentifiers, std::vector<std::string>{a.localIdentifier});
}

TEST_F(PerformChangesTest, CreatedAssetsAreFetchableByTheirPlaceholderOnCompletion) {
    const Asset b = album.object(1);
    std::string fromData;
    std::string again;
    std::string copy;
    const auto error = perform([&](ChangeRequests& requests) {
        // Raw bytes of a.jpg, used as the data of new assets.
        const std::string png(
            std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(lib / "a.jpg")), {});
        std::vector<std::uint8_t> bytes(png.begin(), png.end());
        // The "../" is not followed: the asset lands inside lib as escape.jpg, as the path check
        // below confirms.
        fromData = requests.creationRequestForAssetFromData(bytes, "../escape.jpg")
                       .placeholderForCreatedAsset()
                       .localIdentifier;
        // A second creation under an existing name does not overwrite. It is stored as "escape
        // (2).jpg".
        again = requests.creationRequestForAssetFromData(bytes, "escape.jpg")
                    .placeholderForCreatedAsset()
                    .localIdentifier;
        // This is the only creation that reaches the writer, through createCopyWithoutLocation.
        copy = requests.creationRequestForCopyWithoutLocation(b)
                   .placeholderForCreatedAsset()
                   .localIdentifier;
    });
    ASSERT_FALSE(error) << error->localizedDescription;
    // Placeholder identifiers resolve once the completion has run, and the results come back in
    // the order the identifiers were given.
    const auto created = library->fetchAssets({fromData, again, copy});
    EXPECT_EQ(filenames(created),
              (std::vector<std::string>{"escape.jpg", "escape (2).jpg", "b (no location).jpg"}));
    EXPECT_EQ(created.object(0).path, lib / "escape.jpg");
    EXPECT_EQ(created.object(0).mediaType, MediaType::image);
    // Creations from data write their files directly, so the writer sees only the copy.
    EXPECT_EQ(writer->calls(), std::vector<std::string>{"copy b.jpg"});
    EXPECT_EQ(library->rescan().filesRead, 0u);  // already indexed as they are
}

// Edits asked for while the library prepares others join them in one batch, and each still
// hears its own outcome.
TEST_F(PerformChangesTest, EditsAskedForWhileOthersArePreparedGoInTheirBatch) {
    const Asset a = album.object(0);
    const Asset b = album.object(1);
    // b's location write will fail, while the other two edits must still succeed.
    writer->failOn = "b.jpg";
    std::promise<void> started;
    std::promise<void> release;
    std::vector<std::promise<std::optional<LibraryError>>> outcomes(3);
    library->performChanges(
        [&](ChangeRequests& requests) {
            // Signals that the library has begun this block, then holds it there until the test
            // has queued the other two requests.
            started.set_value();
            release.get_future().wait();
            requests.changeRequest(a).setLocation(GeoPoint{1, 1});
        },
        [&](std::optional<LibraryError> error) { outcomes[0].set_value(error); });
    // From here the first block is running, so the next two performChanges calls arrive while it
    // is being prepared.
    started.get_future().wait();
    library->performChanges(
        [&](ChangeRequests& requests) {
            requests.changeRequest(b).setLocation(GeoPoint{2, 2});
        },
        [&](std::optional<LibraryError> error) { outcomes[1].set_value(error); });
    library->performChanges(
        [&](ChangeRequests& requests) {
            requests.changeRequest(a).setCreationDate(std::chrono::system_clock::now());
        },
        [&](std::optional<LibraryError> error) { outcomes[2].set_value(error); });
    // Letting the first block finish lets the library write all three requests together.
    release.set_value();

    EXPECT_EQ(outcomes[0].get_future().get(), std::nullopt);
    // Only b's requester receives the failure. The other requests in the same batch still complete
    // without error.
    EXPECT_EQ(outcomes[1].get_future().get(), writer->failure);
    EXPECT_EQ(outcomes[2].get_future().get(), std::nullopt);
    // Three performChanges calls share one batch, and the writes follow the order in which the
    // requests were made.
    EXPECT_EQ(writer->batches, 1);
    EXPECT_EQ(writer->calls(),
              (std::vector<std::string>{"location a.jpg", "location b.jpg", "date a.jpg"}));
}

TEST_F(PerformChangesTest, FailuresStopTheRestAndReachTheCompletion) {
    const Asset a = album.object(0);
    const Asset b = album.object(1);
    writer->failOn = "a.jpg";
    // Inside one block, the failure on a stops b's write, so calls() holds only a's entry.
    const auto writeFailed = perform([&](ChangeRequests& requests) {
        requests.changeRequest(a).setLocation(GeoPoint{1, 1});
        requests.changeRequest(b).setLocation(GeoPoint{2, 2});
    });
    EXPECT_EQ(writeFailed, writer->failure);
    EXPECT_EQ(writer->calls(), std::vector<std::string>{"location a.jpg"});

    Asset stranger = a;
    // A copy of a carrying an identifier the index does not hold.
    stranger.localIdentifier = "00000000-0000-4000-8000-000000000000/L0/001";
    const auto unknown = perform([&](ChangeRequests& requests) {
        requests.changeRequest(stranger).setLocation(std::nullopt);
    });
    // Even clearing a location needs a known asset: the completion reports assetNotFound in the
    // library's own error domain.
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->domain, kLibraryErrorDomain);
    EXPECT_EQ(unknown->code, static_cast<std::int64_t>(LibraryErrorCode::assetNotFound));

    const fs::path outside = folder("outside");
    const auto denied = perform([&](ChangeRequests& requests) {
        // outside is not among the granted folders. The creation is refused with accessDenied and
        // leaves no file behind there.
        requests.creationRequestForAssetFromData({1, 2, 3}, "x.bin", outside);
    });
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->code, static_cast<std::int64_t>(LibraryErrorCode::accessDenied));
    EXPECT_FALSE(fs::exists(outside / "x.bin"));
}

TEST_F(PerformChangesTest, NothingIsWrittenWithoutAGrant) {
    // The index folder is removed, then a library is opened over no folders, and its authorization
    // request is answered denied.
    fs::remove_all(root() / "index");
    auto declined = open({});
    ASSERT_EQ(request(*declined), AuthorizationStatus::denied);
    std::promise<std::optional<LibraryError>> done;
    // A creation with no target folder is refused as well, and the completion still fires within
    // ten seconds.
    declined->performChanges(
        [](ChangeRequests& requests) { requests.creationRequestForAssetFromData({1}, "x.bin"); },
        [&](std::optional<LibraryError> error) { done.set_value(std::move(error)); });
    auto result = done.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    const auto error = result.get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, static_cast<std::int64_t>(LibraryErrorCode::accessDenied));
}

}  // namespace
}  // namespace kit::photos::testing
