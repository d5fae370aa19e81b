#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <utility>

#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/PhotoLibrary/FileImageSource.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryUseCases.h"
#include "rx/VirtualTimeScheduler.h"

using namespace photo_library_test;
using kit::photos::Asset;

namespace {

// Image requests held until the test answers them, in any order it likes.
class ScriptedImageSource : public AssetImageSource {
public:
    struct Request {
        RequestId id;
        std::string asset;
        PixelSize size;
        Handler handler;
    };

    RequestId requestImage(const Asset& asset, PixelSize targetSize, Handler handler) override {
        std::lock_guard lock(mutex_);
        RequestId id = nextId_++;
        requests_.push_back({id, asset.localIdentifier, targetSize, std::move(handler)});
        return id;
    }
    void cancelImageRequest(RequestId id) override {
        std::lock_guard lock(mutex_);
        cancelled.push_back(id);
        for (auto& request : requests_) {
            if (request.id == id) request.handler = nullptr;
        }
    }

    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Answers request `index` with an image as wide as `width`, or with none.
    void answer(std::size_t index, std::optional<int> width) {
        Handler handler;
        {
            // Answered once, then forgotten, as the image manager does.
            std::lock_guard lock(mutex_);
            handler = std::exchange(requests_.at(index).handler, nullptr);
        }
        if (!width) return handler(nullptr);
        auto image = std::make_shared<AssetImage>();
        image->width = *width;
        image->height = 1;
        handler(image);
    }

    std::vector<RequestId> cancelled;

private:
    std::mutex mutex_;
    RequestId nextId_ = 1;
    std::vector<Request> requests_;
};

class Context : public GetImageForAssetFromHolder {
public:
    explicit Context(std::shared_ptr<PhotoLibraryRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<PhotoLibraryRepositoryType> repository_;
};

Asset asset(const std::string& id) {
    Asset a;
    a.localIdentifier = id;
    return a;
}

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
        source = std::make_shared<ScriptedImageSource>();
        repository = std::make_shared<PhotoLibraryRepository>(nullptr, source, scheduler);
        Context local(repository);
        auto request = c.throughUseCase ? local.image(asset("a"), {300, 300})
                                        : repository->image(asset("a"), {300, 300});
        Recorder<AssetImagePtr> recorder;
        auto subscription = request.asObservable().subscribe(recorder.observer());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_EQ(source->requests().size(), i + 1);
            EXPECT_EQ(source->requests()[i].size, (PixelSize{300, 300}));
            source->answer(i, c.answers[i]);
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
        EXPECT_TRUE(source->cancelled.empty());
    }
}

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
    ASSERT_EQ(source->requests().size(), 3u) << "all requests run together";
    source->answer(2, 3);
    source->answer(0, 1);
    scheduler->start();
    EXPECT_TRUE(recorder.values().empty());
    source->answer(1, 2);
    scheduler->start();
    ASSERT_EQ(recorder.values().size(), 1u);
    std::vector<int> widths;
    auto images = recorder.values()[0];
    for (const auto& image : images) widths.push_back(image->width);
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3}));
}

TEST_F(AssetImageTest, ImagesFailOnTheFirstFailureAndAnEmptyListSucceedsAtOnce) {
    Recorder<std::vector<AssetImagePtr>> failing;
    auto subscription = context.images({asset("a"), asset("b")}, {50, 50})
                            .asObservable()
                            .subscribe(failing.observer());
    source->answer(1, std::nullopt);
    scheduler->start();
    source->answer(2, std::nullopt);  // the retry of "b"
    scheduler->start();
    EXPECT_TRUE(failedWithNoImage(failing.error()));
    EXPECT_EQ(source->cancelled, std::vector<AssetImageSource::RequestId>{1})
        << "the other request is ended";

    Recorder<std::vector<AssetImagePtr>> empty;
    context.images({}, {50, 50}).asObservable().subscribe(empty.observer());
    ASSERT_EQ(empty.values().size(), 1u);
    EXPECT_TRUE(empty.values()[0].empty());
}

class FileImageSourceTest : public PhotoLibraryTest {};

// Real files decoded at a size that covers the target, keeping the aspect ratio; a file that is
// not an image gives none; a request cancelled before it runs never answers.
TEST_F(FileImageSourceTest, DecodesFilesToCoverTheTargetSize) {
    struct Case {
        int width, height;
        PixelSize target;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {400, 300, {100, 100}, 133, 100},
        {300, 400, {100, 100}, 100, 133},
        {40, 30, {100, 100}, 40, 30},  // never enlarged
    };
    for (const auto& c : cases) {
        Asset photo;
        photo.path =
            folder("Images") / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        writeJpeg(photo.path, localTime(2023, 1, 1), c.width, c.height);
        auto image = FileImageSource::decode(photo, c.target);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.expectedWidth);
        EXPECT_EQ(image->height, c.expectedHeight);
        EXPECT_EQ(image->argb.size(), std::size_t(c.expectedWidth) * std::size_t(c.expectedHeight));
    }

    Asset notAnImage;
    notAnImage.path = folder("Images") / "notes.jpg";
    std::ofstream(notAnImage.path) << "not a picture";
    EXPECT_FALSE(FileImageSource::decode(notAnImage, {100, 100}));

    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    auto source = std::make_shared<FileImageSource>(scheduler);
    int answered = 0;
    Asset first;
    first.path = folder("Images") / "400x300.jpg";
    source->requestImage(first, {10, 10},
                         [&](AssetImagePtr image) { answered += image ? 1 : 100; });
    auto cancelled =
        source->requestImage(first, {10, 10}, [&](AssetImagePtr) { answered += 1000; });
    source->cancelImageRequest(cancelled);
    scheduler->start();
    EXPECT_EQ(answered, 1);
}

}  // namespace
