/*
 * Tests the repository's asset image requests and the use case built on them, first against a
 * scripted image source the test answers by hand, then against a real library and image manager. A
 * request goes from the repository, or from GetImageForAssetFromHolder through a
 * RepositoryContext, to an AssetImageSource whose handler later receives an image or null. Results
 * are then handed to a virtual-time scheduler, so nothing reaches a recorder until the test runs
 * it. The scripted tests cover the retry, cancellation on dispose, the order of batched images and
 * failing on the first error; the library tests cover decoded sizes, the second try and cancelling
 * before the manager runs.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <utility>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "rx/VirtualTimeScheduler.h"

using namespace photo_library_test;
using kit::photos::Asset;

namespace {

// Image requests held until the test answers them, in any order it likes.
class ScriptedImageSource : public AssetImageSource {
public:
    // One request as the repository made it; its handler becomes null once answered or cancelled.
    struct Request {
        RequestId id;
        std::string asset;
        kit::photos::PixelSize size;
        Handler handler;
    };

    // Stores the request without answering it; ids count up from 1 in request order, so the
    // request at index 0 has id 1, which the failure test relies on.
    RequestId requestImage(const Asset& asset, kit::photos::PixelSize targetSize,
                           Handler handler) override {
        std::lock_guard lock(mutex_);
        RequestId id = nextId_++;
        requests_.push_back({id, asset.localIdentifier, targetSize, std::move(handler)});
        return id;
    }
    // Records the id in cancel order and drops the matching handler, but keeps the entry so
    // indices stay stable.
    void cancelImageRequest(RequestId id) override {
        std::lock_guard lock(mutex_);
        cancelled.push_back(id);
        for (auto& request : requests_) {
            if (request.id == id) request.handler = nullptr;
        }
    }

    // Returns a copy taken under the lock, so the caller can read it while requests are being
    // added.
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Answers request `index` with an image as wide as `width`, or with none.
    void answer(std::size_t index, std::optional<int> width) {
        // The handler is taken out under the lock and called outside it, because a handler that
        // retries calls requestImage, which takes the same non-recursive mutex.
        Handler handler;
        {
            // Answered once, then forgotten, as the image manager does.
            std::lock_guard lock(mutex_);
            handler = std::exchange(requests_.at(index).handler, nullptr);
        }
        // No width answers null, the path the tests expect to end in cannotGetImageData.
        if (!width) return handler(nullptr);
        auto image = std::make_shared<kit::photos::Image>();
        image->width = *width;
        // Height is fixed at 1; the scripted tests only compare widths.
        image->height = 1;
        handler(image);
    }

    // Ids in the order cancelled; tests read it directly.
    std::vector<RequestId> cancelled;

private:
    std::mutex mutex_;
    RequestId nextId_ = 1;
    std::vector<Request> requests_;
};

using Context = RepositoryContext<GetImageForAssetFromHolder>;

// Only localIdentifier is set, which is all the scripted source keeps.
Asset asset(const std::string& id) {
    Asset a;
    a.localIdentifier = id;
    return a;
}

// True only for a LumoraError equal to cannotGetImageData; a null error or any other exception
// gives false.
bool failedWithNoImage(rx::Error error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const LumoraError& e) {
        return e == LumoraError::cannotGetImageData();
    } catch (...) {
        return false;
    }
}

class AssetImageTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so the scheduler and source exist before the
    // repository takes them, and the context wraps that repository. The repository has no library,
    // only the image source and the scheduler.
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<ScriptedImageSource> source = std::make_shared<ScriptedImageSource>();
    std::shared_ptr<PhotoLibraryRepository> repository =
        std::make_shared<PhotoLibraryRepository>(nullptr, source, scheduler);
    Context context{repository};
};

// The use case tries twice in all; the repository alone tries once. Results wait for the
// background scheduler.
TEST_F(AssetImageTest, MissingImagesFailWithCannotGetImageDataAfterOneRetry) {
    struct Case {
        const char* name;
        bool throughUseCase;
        // One answer per try, in order; its size is also the number of requests the case expects.
        std::vector<std::optional<int>> answers;
        bool succeeds;
    };
    const Case cases[] = {
        {"repository, no image", false, {std::nullopt}, false},
        {"use case, second try succeeds", true, {std::nullopt, 300}, true},
        {"use case, both tries fail", true, {std::nullopt, std::nullopt}, false},
        {"use case, first try succeeds", true, {300}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and repository are replaced per case so request indices restart at 0; the
        // fixture's context still points at the old repository, hence `local`.
        source = std::make_shared<ScriptedImageSource>();
        repository = std::make_shared<PhotoLibraryRepository>(nullptr, source, scheduler);
        Context local(repository);
        auto request = c.throughUseCase ? local.image(asset("a"), {300, 300})
                                        : repository->image(asset("a"), {300, 300});
        Recorder<AssetImagePtr> recorder;
        auto subscription = request.asObservable().subscribe(recorder.observer());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            // Trace for "use case, second try succeeds": request 0 is answered null and the
            // scheduler run, the use case then issues request 1, which gets 300. Through the
            // repository alone one null answer ends in the error and no second request is made.
            ASSERT_EQ(source->requests().size(), i + 1);
            EXPECT_EQ(source->requests()[i].size, (kit::photos::PixelSize{300, 300}));
            source->answer(i, c.answers[i]);
            // Nothing arrives between the source's answer and the scheduler run, since results are
            // delivered on the scheduler.
            EXPECT_TRUE(recorder.values().empty() && !recorder.error()) << "before the scheduler";
            scheduler->start();
        }
        EXPECT_EQ(source->requests().size(), c.answers.size());
        if (c.succeeds) {
            ASSERT_EQ(recorder.values().size(), 1u);
            EXPECT_EQ(recorder.values()[0]->width, 300);
        } else {
            EXPECT_TRUE(failedWithNoImage(recorder.error()));
        }
        // Neither a success nor a final failure cancels anything on the source.
        EXPECT_TRUE(source->cancelled.empty());
    }
}

// The scripted source never answers, so the request is still pending when disposed and its id must
// be cancelled.
TEST_F(AssetImageTest, DisposingAPendingRequestCancelsItOnTheSource) {
    auto subscription = repository->image(asset("a"), {100, 100}).subscribe([](const auto&) {});
    ASSERT_EQ(source->requests().size(), 1u);
    subscription.dispose();
    EXPECT_EQ(source->cancelled,
              std::vector<AssetImageSource::RequestId>{source->requests()[0].id});
}

TEST_F(AssetImageTest, ImagesComeInAssetOrderWhateverOrderTheyAnswerIn) {
    Recorder<std::vector<AssetImagePtr>> recorder;
    auto subscription = context.images({asset("a"), asset("b"), asset("c")}, {50, 50})
                            .asObservable()
                            .subscribe(recorder.observer());
    // All three requests are made at subscription, before any answer.
    ASSERT_EQ(source->requests().size(), 3u) << "all requests run together";
    source->answer(2, 3);
    source->answer(0, 1);
    scheduler->start();
    // With "b" still pending no list is emitted, even though "a" and "c" were answered and
    // delivered.
    EXPECT_TRUE(recorder.values().empty());
    source->answer(1, 2);
    scheduler->start();
    ASSERT_EQ(recorder.values().size(), 1u);
    std::vector<int> widths;
    auto images = recorder.values()[0];
    for (const auto& image : images) widths.push_back(image->width);
    // Widths 1, 2, 3 follow the asset order, not the answer order of c, a, b.
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3}));
}

TEST_F(AssetImageTest, ImagesFailOnTheFirstFailureAndAnEmptyListSucceedsAtOnce) {
    Recorder<std::vector<AssetImagePtr>> failing;
    auto subscription = context.images({asset("a"), asset("b")}, {50, 50})
                            .asObservable()
                            .subscribe(failing.observer());
    // Requests are "a" (index 0, id 1) and "b" (index 1, id 2); "b" answers null, so the use case
    // retries it as index 2.
    source->answer(1, std::nullopt);
    scheduler->start();
    source->answer(2, std::nullopt);  // the retry of "b"
    scheduler->start();
    EXPECT_TRUE(failedWithNoImage(failing.error()));
    // When the retry also fails, the list fails and the still-pending request for "a" is
    // cancelled.
    EXPECT_EQ(source->cancelled, std::vector<AssetImageSource::RequestId>{1})
        << "the other request is ended";

    Recorder<std::vector<AssetImagePtr>> empty;
    context.images({}, {50, 50}).asObservable().subscribe(empty.observer());
    // An empty asset list emits an empty vector at subscription, with no scheduler run.
    ASSERT_EQ(empty.values().size(), 1u);
    EXPECT_TRUE(empty.values()[0].empty());
}

// The repository over a real library and the real image manager, both on schedulers the test
// runs, so every step of a request happens where the test can see it.
class LibraryImageTest : public PhotoLibraryTest {
protected:
    // Images holds a real 400x300 JPEG and a file that only begins like one. The library is
    // granted and indexed before the manager exists; the manager decodes on `work` and the
    // repository delivers on `background`.
    void SetUp() override {
        images = folder("Images");
        writeJpeg(images / "wide.jpg", localTime(2023, 1, 1), 400, 300);
        // A JPEG's first bytes, so the library lists it, and nothing a decoder can use.
        std::ofstream(images / "broken.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0not a picture";
        library = openLibrary(whole());
        drain(*library);
        kit::photos::ImageManagerOptions options;
        // Under the temporary root, so the cache is removed with it.
        options.cacheFolder = root() / "thumbnails";
        options.scheduler = work;
        manager = std::make_shared<kit::photos::ImageManager>(options);
        repository = std::make_shared<PhotoLibraryRepository>(
            library, std::make_shared<ImageManagerSource>(manager), background);
    }

    Asset named(const std::string& filename) {
        std::optional<Asset> found;
        // The callback returns !found, so enumeration can stop at the first match; no match
        // throws.
        library->fetchAssets(folderAlbum(*library, images))
            .enumerate([&](const Asset& asset, std::size_t) {
                if (asset.originalFilename == filename) found = asset;
                return !found;
            });
        if (!found) throw std::runtime_error("no asset " + filename);
        return *found;
    }

    // Runs both schedulers until neither has work left.
    void settle() {
        // Loops because running one scheduler can queue work on the other, as when a failure seen
        // on background sends a new decode to work.
        while (work->hasPendingWork() || background->hasPendingWork()) {
            work->start();
            background->start();
        }
    }

    std::shared_ptr<rx::VirtualTimeScheduler> work = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<rx::VirtualTimeScheduler> background =
        std::make_shared<rx::VirtualTimeScheduler>();
    fs::path images;
    std::shared_ptr<kit::photos::PhotoLibrary> library;
    std::shared_ptr<kit::photos::ImageManager> manager;
    std::shared_ptr<PhotoLibraryRepository> repository;
};

// Aspect fill gives the whole photo at the smallest size that covers the one asked for, whatever
// its shape; a file that holds no picture fails with cannotGetImageData.
TEST_F(LibraryImageTest, ImagesAreDecodedByTheImageManagerAtTheTargetSize) {
    struct Case {
        const char* file;
        kit::photos::PixelSize target;
        bool decodes;
    };
    // For wide.jpg at 400x300: covering 100x100 needs scale max(100/400, 100/300) = 1/3, about
    // 133x100; 60x90 gives scale 0.3, 120x90; 800x600 gives scale 2, exactly 800x600. Each passes
    // the three checks below.
    const Case cases[] = {
        {"wide.jpg", {100, 100}, true},
        {"wide.jpg", {60, 90}, true},
        {"wide.jpg", {800, 600}, true},
        {"broken.jpg", {100, 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.target.width));
        Recorder<AssetImagePtr> recorder;
        auto subscription = repository->image(named(c.file), c.target)
                                .asObservable()
                                .subscribe(recorder.observer());
        // work runs the decode; the result is not delivered until background runs.
        work->start();
        EXPECT_TRUE(recorder.values().empty() && !recorder.error()) << "before the background";
        background->start();
        if (c.decodes) {
            ASSERT_EQ(recorder.values().size(), 1u);
            const auto& image = *recorder.values()[0];
            EXPECT_GE(image.width, c.target.width);
            EXPECT_GE(image.height, c.target.height);
            EXPECT_TRUE(image.width == c.target.width || image.height == c.target.height)
                << image.width << "x" << image.height;
        } else {
            EXPECT_TRUE(failedWithNoImage(recorder.error()));
        }
    }
    // Every request went to the file; none was answered from elsewhere.
    EXPECT_EQ(manager->stats().sourceDecodes, 4u);
}

// The platform's "no image on the first try" is a file that cannot be read yet: the use case asks
// the manager again and gets the picture that is there by then.
TEST_F(LibraryImageTest, TheUseCaseAsksTheManagerASecondTime) {
    // The use case requests broken.jpg, and work runs the first decode, which fails.
    Context context(repository);
    const Asset broken = named("broken.jpg");
    Recorder<AssetImagePtr> recorder;
    auto subscription =
        context.image(broken, {40, 30}).asObservable().subscribe(recorder.observer());
    work->start();
    // The file is replaced with a readable 80x60 JPEG before the retry is decoded.
    writeJpeg(images / "broken.jpg", localTime(2023, 2, 2), 80, 60);
    // settle lets background see the failure, retry, and work decode again until both are idle.
    settle();

    ASSERT_EQ(recorder.values().size(), 1u);
    // 80x60 covering 40x30 needs scale 0.5, giving 40x30.
    EXPECT_EQ(recorder.values()[0]->width, 40);
    EXPECT_EQ(manager->stats().sourceDecodes, 2u);
}

TEST_F(LibraryImageTest, DisposingBeforeTheManagerRunsCancelsTheDecode) {
    Recorder<AssetImagePtr> recorder;
    auto subscription = repository->image(named("wide.jpg"), {50, 50})
                            .asObservable()
                            .subscribe(recorder.observer());
    // Disposed before either scheduler ran, so the decode is withdrawn before it starts.
    subscription.dispose();
    settle();

    EXPECT_TRUE(recorder.values().empty());
    EXPECT_FALSE(recorder.error());
    EXPECT_EQ(manager->stats().sourceDecodes, 0u);
}

}  // namespace
