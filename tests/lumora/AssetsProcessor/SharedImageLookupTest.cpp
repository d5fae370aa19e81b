#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "AssetsProcessor/LibraryFiles.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

using namespace editing_test;
using kit::photos::Asset;

namespace {

// The real repository, counting the lookups it is asked for.
class CountingRepository final : public PhotoLibraryRepositoryType {
public:
    explicit CountingRepository(std::shared_ptr<PhotoLibraryRepositoryType> real)
        : real_(std::move(real)) {}
    rx::Observable<PhotoLibraryPermission> authorization() const override {
        return real_->authorization();
    }
    rx::Observable<kit::photos::IndexingProgress> indexing() const override {
        if (onIndexing) onIndexing();
        return real_->indexing();
    }
    rx::Single<AssetImagePtr> image(const Asset& asset,
                                    kit::photos::PixelSize targetSize) const override {
        return real_->image(asset, targetSize);
    }
    rx::Single<std::optional<Asset>> lastAsset(
        const kit::photos::AssetCollection& collection) const override {
        return real_->lastAsset(collection);
    }
    rx::Observable<FetchResultCollection> assets(
        const kit::photos::AssetCollection& collection) const override {
        return real_->assets(collection);
    }
    rx::Single<std::vector<Asset>> assets(
        const std::vector<SharedImageInfo>& infos) const override {
        ++lookups;
        return real_->assets(infos);
    }
    rx::Single<std::vector<kit::photos::AssetCollection>> collections(
        const std::vector<kit::photos::CollectionType>& types,
        kit::photos::CollectionSubtype subtype) const override {
        return real_->collections(types, subtype);
    }
    mutable std::atomic<int> lookups{0};
    std::function<void()> onIndexing;

private:
    std::shared_ptr<PhotoLibraryRepositoryType> real_;
};

class EditorContext final : public GetAssetsForSharedImageInfoFromHolder {
public:
    explicit EditorContext(std::shared_ptr<PhotoLibraryRepositoryType> repository)
        : repository_(std::move(repository)) {}
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override {
        return repository_;
    }

private:
    std::shared_ptr<PhotoLibraryRepositoryType> repository_;
};

struct Outcome {
    std::vector<std::string> paths;  // relative to the photos folder, in the order given
    std::optional<rx::Error> error;
};

class SharedImageLookupTest : public LibraryFixture {
protected:
    void SetUp() override {
        if (!haveTool("exiftool")) GTEST_SKIP() << "exiftool sets the capture dates";
    }

    // A JPEG taken at a local wall-clock time.
    void photo(const std::string& relative, const std::string& dateTimeOriginal) {
        writeImage(photos() / relative, "JPG");
        setTags(photos() / relative, {"-DateTimeOriginal=" + dateTimeOriginal});
    }

    Outcome lookup(std::vector<SharedImageInfo> infos) {
        std::promise<Outcome> done;
        auto subscription =
            EditorContext(repository_)
                .getAssets(std::move(infos))
                .subscribe(
                    [&](const std::vector<Asset>& assets) {
                        Outcome outcome;
                        for (const auto& asset : assets) {
                            outcome.paths.push_back(fs::relative(asset.path, photos()).string());
                        }
                        done.set_value(outcome);
                    },
                    [&](rx::Error error) {
                        done.set_value({{}, error});
                    });
        return done.get_future().get();
    }

    void openSource(
        kit::photos::FolderGrant::Scope scope = kit::photos::FolderGrant::Scope::wholeLibrary) {
        repository_ = std::make_shared<CountingRepository>(
            std::make_shared<PhotoLibraryRepository>(open(scope), nullptr));
    }

    std::shared_ptr<CountingRepository> repository_;
};

// Descriptors dated 23:59 and 00:30 of the next day search both whole days, up to and including
// the last second of the later one.
TEST_F(SharedImageLookupTest, SearchesTheWholeDaysOfTheDescriptorsByName) {
    photo("IMG_0001.JPG", "2024:03:09 23:59:59");  // the day before
    photo("IMG_0002.JPG", "2024:03:10 00:00:00");
    photo("IMG_0003.JPG", "2024:03:11 23:59:59");  // the last second of the later day
    photo("IMG_0004.JPG", "2024:03:12 00:00:00");  // the day after
    photo("other/IMG_0002.jpg", "2024:03:10 12:00:00");
    photo("IMG_0005.JPG", "2024:03:10 13:00:00");  // in the window, not asked for
    openSource();
    const auto evening = localTime(2024, 3, 10, 23, 59, 0);
    const auto night = localTime(2024, 3, 11, 0, 30, 0);
    const std::vector<SharedImageInfo> infos = {
        {"img_0001", night}, {"IMG_0002", evening}, {"img_0003", night}, {"IMG_0004", evening}};

    const Outcome outcome = lookup(infos);

    ASSERT_FALSE(outcome.error);
    // Oldest first, as the library fetches; equal names in other folders match as well.
    EXPECT_EQ(outcome.paths,
              (std::vector<std::string>{"IMG_0002.JPG", "other/IMG_0002.jpg", "IMG_0003.JPG"}));
}

TEST_F(SharedImageLookupTest, NamesMatchWithoutCaseAndOnlyWhole) {
    photo("IMG_0001.JPG", "2024:06:01 10:00:00");
    photo("IMG_00010.JPG", "2024:06:01 10:00:01");
    openSource();
    const auto day = localTime(2024, 6, 1, 18, 0, 0);
    struct Case {
        std::string descriptor;
        std::vector<std::string> found;
    } cases[] = {{"img_0001", {"IMG_0001.JPG"}},
                 {"IMG_0001.JPG", {}},
                 {"IMG_000", {}},
                 {"img_00010", {"IMG_00010.JPG"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const Outcome outcome = lookup({{c.descriptor, day}});
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.paths, c.found);
    }
}

TEST_F(SharedImageLookupTest, AnEmptyListFindsNothing) {
    photo("IMG_0001.JPG", "2024:06:01 10:00:00");
    openSource();
    const Outcome outcome = lookup({});
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.paths.empty());
}

// Only the first authorization answer counts, and only full access lets the lookup run: the
// chosen folders of a limited grant hold the photo, yet nothing is fetched.
TEST_F(SharedImageLookupTest, WithoutFullAccessTheLookupFailsWithoutFetching) {
    photo("IMG_0001.JPG", "2024:06:01 10:00:00");
    openSource();
    using Scope = kit::photos::FolderGrant::Scope;
    struct Case {
        Scope scope;
        bool allowed;
    };
    for (const Case& c : {Case{Scope::selectedFolders, false}, Case{Scope::declined, false},
                          Case{Scope::wholeLibrary, true}}) {
        SCOPED_TRACE(static_cast<int>(c.scope));
        std::promise<void> changed;
        library_->changeFolderGrant({c.scope, {photos()}},
                                    [&](kit::photos::AuthorizationStatus) { changed.set_value(); });
        changed.get_future().wait();
        library_->waitUntilIndexed();
        const int lookupsBefore = repository_->lookups;

        const Outcome outcome = lookup({{"IMG_0001", localTime(2024, 6, 1, 12, 0, 0)}});

        if (c.allowed) {
            ASSERT_FALSE(outcome.error);
            EXPECT_EQ(outcome.paths, std::vector<std::string>{"IMG_0001.JPG"});
            EXPECT_EQ(repository_->lookups, lookupsBefore + 1);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(errorAs<LumoraError>(outcome.error),
                      LumoraError::photoLibraryNoAuthorization());
            EXPECT_EQ(repository_->lookups, lookupsBefore);
        }
    }
}

// A window started by a link looks the photos up before anyone was asked for the library: the
// lookup waits for the answer instead of failing on "not asked yet".
TEST_F(SharedImageLookupTest, LookupBeforeTheLibraryWasAskedForWaitsForTheAnswer) {
    photo("IMG_0001.JPG", "2024:06:01 10:00:00");
    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = root() / "index" / "library.sqlite";
    options.picturesFolder = root() / "Pictures";
    options.watchFolders = false;
    const kit::photos::FolderGrant grant{kit::photos::FolderGrant::Scope::wholeLibrary, {photos()}};
    options.prompt = [grant](std::function<void(kit::photos::FolderGrant)> reply) { reply(grant); };
    auto library = std::make_shared<kit::photos::PhotoLibrary>(std::move(options));
    ASSERT_EQ(library->authorizationStatus(), kit::photos::AuthorizationStatus::notDetermined);
    repository_ = std::make_shared<CountingRepository>(
        std::make_shared<PhotoLibraryRepository>(library, nullptr));

    const Outcome outcome = lookup({{"IMG_0001", localTime(2024, 6, 1, 12, 0, 0)}});

    ASSERT_FALSE(outcome.error) << localizedDescription(*outcome.error);
    EXPECT_EQ(outcome.paths, std::vector<std::string>{"IMG_0001.JPG"});
}

// A window started by a link at start-up looks up while the library is still reading its
// folders: the lookup waits for the scan instead of answering from half an index.
TEST_F(SharedImageLookupTest, LookupDuringAScanWaitsForItToFinish) {
    photo("IMG_0001.JPG", "2024:06:01 10:00:00");
    // Holds the scan once it has walked the folder, until the lookup asks how indexing goes
    // (or the test ends): a lookup that does not ask finds the photo not yet read.
    struct Gate {
        std::promise<void> promise;
        std::shared_future<void> opened = promise.get_future().share();
        std::once_flag once;
        void open() {
            std::call_once(once, [this] { promise.set_value(); });
        }
        ~Gate() { open(); }
    };
    auto gate = std::make_shared<Gate>();
    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = root() / "index" / "library.sqlite";
    options.watchFolders = false;
    const kit::photos::FolderGrant grant{kit::photos::FolderGrant::Scope::wholeLibrary, {photos()}};
    options.prompt = [grant](std::function<void(kit::photos::FolderGrant)> reply) { reply(grant); };
    options.afterScanBatch = [opened = gate->opened](const kit::photos::IndexingProgress& p) {
        if (p.done == 0) opened.wait();
    };
    auto library = std::make_shared<kit::photos::PhotoLibrary>(std::move(options));
    repository_ = std::make_shared<CountingRepository>(
        std::make_shared<PhotoLibraryRepository>(library, nullptr));
    repository_->onIndexing = [gate] { gate->open(); };

    const Outcome outcome = lookup({{"IMG_0001", localTime(2024, 6, 1, 12, 0, 0)}});

    gate->open();
    ASSERT_FALSE(outcome.error) << localizedDescription(*outcome.error);
    EXPECT_EQ(outcome.paths, std::vector<std::string>{"IMG_0001.JPG"});
}

TEST(SharedImageDayWindow, RunsFromTheFirstMidnightToTheMidnightAfterTheLastDay) {
    const auto window = sharedImageDayWindow({{"a", localTime(2023, 12, 31, 23, 59, 0)},
                                              {"b", localTime(2023, 12, 30, 0, 0, 1)},
                                              {"c", localTime(2023, 12, 31, 0, 30, 0)}});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->from, localTime(2023, 12, 30, 0, 0, 0));
    EXPECT_EQ(window->to, localTime(2024, 1, 1, 0, 0, 0));
    EXPECT_FALSE(sharedImageDayWindow({}));
}

TEST(SharedImageDayWindow, NoWindowWhenADayReachesPastTheClock) {
    // A link may name the clock's first or last millisecond; their days start or end off it.
    for (const char* text : {"a*9223372036854", "a*-9223372036854"}) {
        const auto info = SharedImageInfo::parse(text);
        ASSERT_TRUE(info) << text;
        EXPECT_FALSE(sharedImageDayWindow({*info, {"b", localTime(2023, 12, 31, 12, 0, 0)}}))
            << text;
    }
}

}  // namespace
