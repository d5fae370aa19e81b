/*
 * Runs the AssetsProcessor use cases against a real photo-library folder built by LibraryFixture.
 * Images and videos are written there, and results are read back through exiftool tags and through
 * the library's own index via assetNamed; tests are skipped when exiftool is absent. EditorContext
 * hands one processor to the three use-case bases, so tests call setLocation, setCreationDate and
 * copyWithoutLocation through it; await yields nothing on success and the error otherwise. The
 * tests cover exact coordinate and date writes, one failing item that leaves the others changed,
 * how unsupported assets are named, GPS-free copies, a refused grant, empty lists and container
 * registration.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "AssetsProcessor/LibraryFiles.h"
#include "di/Container.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessorUseCases.h"

using namespace editing_test;
using kit::photos::Asset;
using kit::photos::MediaType;

namespace {

// The tests call setLocation, setCreationDate and copyWithoutLocation on this object; its only own
// method returns the processor it was built with.
class EditorContext final : public SetLocationForAssetsFromHolder,
                            public SetCreationDateForAssetsFromHolder,
                            public CopyAssetsWithoutLocationFromHolder {
public:
    explicit EditorContext(std::shared_ptr<AssetsProcessorRepositoryType> processor)
        : processor_(std::move(processor)) {}
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor() const override {
        return processor_;
    }

private:
    std::shared_ptr<AssetsProcessorRepositoryType> processor_;
};

class AssetsProcessorTest : public LibraryFixture {
protected:
    void SetUp() override {
        if (!haveTool("exiftool")) GTEST_SKIP() << "exiftool is needed to read the files back";
    }

    // Builds a new context and processor over the fixture's library_ on each call.
    EditorContext context() { return EditorContext(std::make_shared<AssetsProcessor>(library_)); }

    // Assets by file name, in the order given.
    std::vector<Asset> assets(const std::vector<std::string>& names) {
        std::vector<Asset> found;
        // Order is kept, because the failure tests place the bad asset at each position.
        for (const auto& name : names) found.push_back(assetNamed(name));
        return found;
    }
};

TEST_F(AssetsProcessorTest, SetLocationWritesTheExactCoordinateIntoEveryFile) {
    writeImage(photos() / "a.jpg", "JPG");
    writeImage(photos() / "b.png", "PNG");
    // writeVideo reports whether it could make the video, and the clip is only added to the
    // checked names when it exists.
    const bool video = writeVideo(photos() / "c.mp4", "+10.0000+020.0000/");
    open();
    std::vector<std::string> names = {"a.jpg", "b.png"};
    if (video) names.push_back("c.mp4");

    EXPECT_FALSE(await(context().setLocation(assets(names), {48.8583701, -2.2944813})));

    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto tags = exifTags(photos() / name);
        if (name == "c.mp4") {
            // ISO 6709 in the container keeps four decimals.
            EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), 48.8584, 1e-4);
            EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), -2.2945, 1e-4);
        } else {
            // Photos keep the coordinate to seven decimals, so a 1e-7 tolerance applies.
            EXPECT_NEAR(tags.at("Composite:GPSLatitude").get<double>(), 48.8583701, 1e-7);
            EXPECT_NEAR(tags.at("Composite:GPSLongitude").get<double>(), -2.2944813, 1e-7);
        }
        // The index is checked to 1e-4 only, which also covers the four-decimal video.
        const auto indexed = assetNamed(name).location;
        ASSERT_TRUE(indexed);
        EXPECT_NEAR(indexed->latitude, 48.8583701, 1e-4);
    }
}

TEST_F(AssetsProcessorTest, SetCreationDateWritesTheSameDateTimeToEveryPhoto) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        writeImage(photos() / name, "JPG");
        setTags(photos() / name, {"-DateTimeOriginal=2001:02:03 04:05:06"});
    }
    open();
    // 2021-07-04 12:34:56, counted from the system-clock epoch.
    const auto date = std::chrono::sys_days{std::chrono::year{2021} / 7 / 4} +
                      std::chrono::hours{12} + std::chrono::minutes{34} + std::chrono::seconds{56};

    EXPECT_FALSE(await(context().setCreationDate(date, assets({"a.jpg", "b.jpg", "c.jpg"}))));

    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        const auto tags = exifTags(photos() / name);
        // The original-date tag gets the same clock time with a +00:00 offset.
        EXPECT_EQ(tags.at("EXIF:DateTimeOriginal"), "2021:07:04 12:34:56");
        EXPECT_EQ(tags.at("EXIF:OffsetTimeOriginal"), "+00:00");
        // The library's index reports exactly the date that was written.
        EXPECT_EQ(assetNamed(name).creationDate, date);
    }
}

// The library hands out photos and videos only; an asset of any other type (here one the test
// makes from a photo) still fails alone and by its file's name.
Asset asAudio(Asset asset) {
    asset.mediaType = MediaType::audio;
    return asset;
}

std::vector<Asset> withVoiceAsAudio(std::vector<Asset> assets) {
    for (Asset& asset : assets) {
        // Only voice.wav is switched to audio; its file is really a JPEG.
        if (asset.originalFilename == "voice.wav") asset = asAudio(asset);
    }
    return assets;
}

// Wherever the audio asset stands, both photos are still changed and the failure names it.
TEST_F(AssetsProcessorTest, AnUnsupportedAssetFailsTheListButEveryPhotoIsChanged) {
    writeImage(photos() / "a.jpg", "JPG");
    writeImage(photos() / "b.jpg", "JPG");
    writeImage(photos() / "voice.wav", "JPG");
    open();
    // The audio asset is put first, in the middle and last in turn.
    const std::vector<std::vector<std::string>> orders = {{"voice.wav", "a.jpg", "b.jpg"},
                                                          {"a.jpg", "voice.wav", "b.jpg"},
                                                          {"a.jpg", "b.jpg", "voice.wav"}};
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        // Each round writes its own latitude (10.25, 11.25, 12.25), so a stale value from an
        // earlier round would not pass.
        const double latitude = 10.25 + static_cast<double>(i);

        const auto error = errorAs<LumoraError>(
            await(context().setLocation(withVoiceAsAudio(assets(orders[i])), {latitude, 5.5})));
        drain();

        ASSERT_TRUE(error);
        EXPECT_EQ(*error, LumoraError::unsupportedAsset("voice.wav"));
        for (const char* photo : {"a.jpg", "b.jpg"}) {
            EXPECT_NEAR(exifTags(photos() / photo).at("Composite:GPSLatitude").get<double>(),
                        latitude, 1e-7);
        }
    }

    // 1,600,000,000 seconds after the epoch.
    const auto date = std::chrono::system_clock::from_time_t(1'600'000'000);
    EXPECT_EQ(errorAs<LumoraError>(
                  await(context().setCreationDate(date, withVoiceAsAudio(assets(orders[1]))))),
              LumoraError::unsupportedAsset("voice.wav"));
    drain();
    // b.jpg comes after the audio asset in orders[1] and is still dated.
    EXPECT_EQ(assetNamed("b.jpg").creationDate, date);
}

// A photo the writer must refuse (here one with a second name, which a replacement would split
// off) fails the list with its own name; the photos around it are still changed.
TEST_F(AssetsProcessorTest, APhotoThatCannotBeWrittenFailsAloneAndNamesItself) {
    for (const char* name : {"a.jpg", "linked.jpg", "c.jpg"}) writeImage(photos() / name, "JPG");
    // A hard link outside the photos folder gives linked.jpg a second name.
    std::filesystem::create_hard_link(photos() / "linked.jpg", root() / "backup.jpg");
    const std::string linkedBefore = bytesOf(photos() / "linked.jpg");
    open();

    const auto error = errorAs<PlatformError>(
        await(context().setLocation(assets({"a.jpg", "linked.jpg", "c.jpg"}), {12.5, 34.5})));
    drain();

    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription.find("linked.jpg"), std::string::npos)
        << error->localizedDescription;
    // The refused photo's bytes stay unchanged.
    EXPECT_EQ(bytesOf(photos() / "linked.jpg"), linkedBefore);
    for (const char* photo : {"a.jpg", "c.jpg"}) {
        EXPECT_NEAR(exifTags(photos() / photo).at("Composite:GPSLatitude").get<double>(), 12.5,
                    1e-7);
    }
    // Only the three photos remain, with no leftover or split-off file.
    EXPECT_EQ(filesInPhotos(), (std::vector<std::string>{"a.jpg", "c.jpg", "linked.jpg"}));
}

// Assets without a file behind them are named by their burst identifier, else "N/A".
TEST_F(AssetsProcessorTest, UnsupportedAssetsAreNamedByFileThenBurstThenNA) {
    writeImage(photos() / "voice.wav", "JPG");
    open();
    Asset noFile;
    noFile.localIdentifier = "gone";
    // Points at a file that is never created.
    noFile.path = photos() / "gone.bin";
    Asset burst = noFile;
    burst.burstIdentifier = "BURST-7";
    struct Case {
        Asset asset;
        std::string identifier;
    } cases[] = {
        {asAudio(assetNamed("voice.wav")), "voice.wav"}, {burst, "BURST-7"}, {noFile, "N/A"}};
    const AssetsProcessor processor(library_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        const std::vector<std::function<rx::Completable()>> operations = {
            [&] { return processor.setLocation({c.asset}, 1, 2); },
            [&] { return processor.setCreationDate({}, c.asset); },
            [&] { return processor.copyWithoutLocation({c.asset}); }};
        for (const auto& operation : operations) {
            const auto error = errorAs<LumoraError>(await(operation()));
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, LumoraError::unsupportedAsset(c.identifier));
            EXPECT_NE(error->localizedDescription().find(c.identifier), std::string::npos)
                << error->localizedDescription();
        }
    }
    // None of the failed operations created a file.
    EXPECT_EQ(filesInPhotos(), std::vector<std::string>{"voice.wav"});
}

TEST_F(AssetsProcessorTest, CopyOfAPhotoIsANewAssetWithoutAnyGpsAndTheOriginalIsUntouched) {
    writeImage(photos() / "trip.jpg", "JPG");
    setTags(photos() / "trip.jpg",
            {"-GPSLatitude=45.5", "-GPSLatitudeRef=N", "-GPSLongitude=7.25", "-GPSLongitudeRef=E",
             "-XMP:GPSLatitude=45.5", "-XMP:GPSLongitude=7.25", "-Make=Lumora Test"});
    open();
    const std::string original = bytesOf(photos() / "trip.jpg");

    EXPECT_FALSE(await(context().copyWithoutLocation({assetNamed("trip.jpg")})));

    EXPECT_EQ(bytesOf(photos() / "trip.jpg"), original);
    const auto files = filesInPhotos();
    ASSERT_EQ(files.size(), 2u);
    // The copy is whichever listed name is not the original.
    const std::string copy = files[0] == "trip.jpg" ? files[1] : files[0];
    const auto tags = exifTags(photos() / copy);
    EXPECT_FALSE(hasTagContaining(tags, "GPS")) << tags.dump();
    // Non-GPS tags such as Make survive the copy.
    EXPECT_EQ(tags.at("EXIF:Make"), "Lumora Test");
    const Asset made = assetNamed(copy);
    EXPECT_EQ(made.mediaType, MediaType::image);
    EXPECT_FALSE(made.location);
    // The original still has its location in the index.
    EXPECT_TRUE(assetNamed("trip.jpg").location);
}

TEST_F(AssetsProcessorTest, CopyOfAVideoIsARealCopyWithoutLocationAndTheOriginalIsUntouched) {
    if (!writeVideo(photos() / "clip.mp4", "+52.5200+013.4050/")) GTEST_SKIP() << "no ffmpeg";
    open();
    const std::string original = bytesOf(photos() / "clip.mp4");
    ASSERT_TRUE(assetNamed("clip.mp4").location);

    EXPECT_FALSE(await(context().copyWithoutLocation({assetNamed("clip.mp4")})));

    EXPECT_EQ(bytesOf(photos() / "clip.mp4"), original);
    const auto files = filesInPhotos();
    ASSERT_EQ(files.size(), 2u);
    const std::string copy = files[0] == "clip.mp4" ? files[1] : files[0];
    const auto tags = exifTags(photos() / copy);
    EXPECT_FALSE(hasTagContaining(tags, "GPS")) << tags.dump();
    EXPECT_FALSE(hasTagContaining(tags, "Location")) << tags.dump();
    const Asset made = assetNamed(copy);
    EXPECT_EQ(made.mediaType, MediaType::video);
    EXPECT_FALSE(made.location);
}

TEST_F(AssetsProcessorTest, CopyOfAPhotoWhoseDataCannotBeRewrittenFails) {
    writeImage(photos() / "good.jpg", "JPG");
    std::string broken = bytesOf(photos() / "good.jpg");
    broken.resize(40);  // a JPEG start with nothing after it
    std::ofstream(photos() / "broken.jpg", std::ios::binary) << broken;
    open();
    // The library still lists the truncated file as an image.
    ASSERT_EQ(assetNamed("broken.jpg").mediaType, MediaType::image);

    const auto error = errorAs<PlatformError>(
        await(context().copyWithoutLocation(assets({"broken.jpg", "good.jpg"}))));

    ASSERT_TRUE(error);
    EXPECT_FALSE(error->localizedDescription.empty());
    // The unreadable original is not modified.
    EXPECT_EQ(bytesOf(photos() / "broken.jpg"), broken);
    // The good photo of the same list is copied, whole, before the error is reported.
    EXPECT_EQ(filesInPhotos(),
              (std::vector<std::string>{"broken.jpg", "good (no location).jpg", "good.jpg"}));
}

TEST_F(AssetsProcessorTest, CopyWithoutAuthorizationFailsAndCreatesNothing) {
    writeImage(photos() / "a.jpg", "JPG");
    open();
    const Asset asset = assetNamed("a.jpg");
    std::promise<void> changed;
    // The grant is declined, and the test waits for the callback so the change is in place before
    // copying.
    library_->changeFolderGrant({kit::photos::FolderGrant::Scope::declined, {}},
                                [&](kit::photos::AuthorizationStatus) { changed.set_value(); });
    changed.get_future().wait();

    // The copy fails with photoLibraryNoAuthorization and writes no file.
    EXPECT_EQ(errorAs<LumoraError>(await(context().copyWithoutLocation({asset}))),
              LumoraError::photoLibraryNoAuthorization());
    EXPECT_EQ(filesInPhotos(), std::vector<std::string>{"a.jpg"});
}

TEST_F(AssetsProcessorTest, EmptyListsCompleteAtOnce) {
    open();
    auto ctx = context();
    const std::vector<std::function<rx::Completable()>> operations = {
        [&] {
            return ctx.setLocation({}, {1, 2});
        },
        [&] { return ctx.setCreationDate(std::chrono::system_clock::now(), {}); },
        [&] { return ctx.copyWithoutLocation({}); }};
    for (const auto& operation : operations) {
        bool completed = false;
        // Completion is checked right after subscribe, so it must happen within the call.
        operation().subscribe([&] { completed = true; });
        EXPECT_TRUE(completed);
    }
}

TEST_F(AssetsProcessorTest, TheContainerHandsOutOneProcessorOverItsLibrary) {
    writeImage(photos() / "a.jpg", "JPG");
    open();
    di::Container container;
    // The library is registered first, so the processor registration can build over that library.
    container.registerInstance(library_);
    registerAssetsProcessor(container);

    auto first = container.resolve<AssetsProcessorRepositoryType>();
    auto second = container.resolve<AssetsProcessorRepositoryType>();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first.value(), second.value());
    // The resolved processor writes into the same library: -33.5 is read back from the file.
    EXPECT_FALSE(await(first->setLocation({assetNamed("a.jpg")}, -33.5, 151.25)));
    EXPECT_NEAR(exifTags(photos() / "a.jpg").at("Composite:GPSLatitude").get<double>(), -33.5,
                1e-7);
}

}  // namespace
