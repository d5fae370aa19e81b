/*
 * Unit tests of AlbumsListViewModel against FakeAlbums, a library fake that answers at once. The
 * view model's background scheduler and the main scheduler are both virtual, so each test runs
 * background and then main, and checks that nothing arrives before main runs. The tests cover
 * which albums are listed in which section and order, failed fetches, a fetch shared by several
 * observers, the 100-pixel thumbnails, the order of what a choice triggers, and cell equality.
 * Analytics and the fake's selection calls write into one log, so their order can be checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>

#include "AlbumsList/AlbumsListTestSupport.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/AlbumsList/AlbumsListViewModel.h"
#include "rx/MainScheduler.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using albums_list_testing::EventLog;
using kit::photos::Asset;
using kit::photos::AssetCollection;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;
using Clock = std::chrono::system_clock;

// n days after the epoch. Only the order matters: day(500) is newer than day(300).
Clock::time_point day(int daysSinceEpoch) {
    return Clock::time_point(std::chrono::hours(24 * daysSinceEpoch));
}

struct Album {
    std::string id;
    CollectionSubtype subtype;
    std::optional<std::string> title;
    // The newest photo's date; none for an empty album.
    std::optional<Clock::time_point> newest;
};

// The photo library as the list sees it, answering at once; the view model's schedulers
// decide when answers move on.
class FakeAlbums : public AlbumsListUseCases {
public:
    std::vector<Album> albums;
    bool failCollections = false;
    // Album ids whose newest-photo fetch fails.
    std::set<std::string> failLastAsset;
    // Asset ids, such as "a/newest", whose image request fails.
    std::set<std::string> failImage;
    // mutable because the overrides that update these counters are const.
    mutable int collectionFetches = 0;
    mutable std::vector<std::pair<std::string, kit::photos::PixelSize>> imageRequests;
    std::shared_ptr<std::vector<std::string>> log;

    // Counted on every call, so the test can show that several observers share one fetch.
    rx::Single<std::vector<AssetCollection>> allCollections() const override {
        ++collectionFetches;
        if (failCollections)
            return rx::Single<std::vector<AssetCollection>>::error(
                std::make_exception_ptr(std::runtime_error("no albums")));
        std::vector<AssetCollection> collections;
        for (const Album& album : albums) collections.push_back(collection(album));
        return rx::Single<std::vector<AssetCollection>>::just(collections);
    }
    // An album's newest asset gets the id album id + "/newest", for example "a/newest"; failImage
    // and imageRequests use the same ids.
    rx::Single<CollectionWithLastAsset> lastAsset(const AssetCollection& c) const override {
        if (failLastAsset.count(c.localIdentifier))
            return rx::Single<CollectionWithLastAsset>::error(
                std::make_exception_ptr(std::runtime_error("no fetch")));
        for (const Album& album : albums) {
            if (album.id != c.localIdentifier) continue;
            std::optional<Asset> newest;
            if (album.newest) {
                newest.emplace();
                newest->localIdentifier = album.id + "/newest";
                newest->creationDate = *album.newest;
            }
            // An album with no newest date answers with an empty optional, the case the view model
            // leaves out.
            return rx::Single<CollectionWithLastAsset>::just({c, newest});
        }
        // Only albums in the list are known; any other id throws.
        throw std::logic_error("unknown album");
    }
    // Writes into the shared log, so a selection is ordered against analytics events and the
    // dismiss action.
    void setSelectedCollection(const AssetCollection& c) const override {
        log->push_back("selected " + c.localIdentifier);
    }
    rx::Single<AssetImagePtr> image(const Asset& asset,
                                    kit::photos::PixelSize size) const override {
        // Every request is recorded with its size before any failure, and a successful image takes
        // the requested size.
        imageRequests.push_back({asset.localIdentifier, size});
        if (failImage.count(asset.localIdentifier))
            return rx::Single<AssetImagePtr>::error(
                std::make_exception_ptr(std::runtime_error("no image")));
        auto image = std::make_shared<kit::photos::Image>();
        image->width = size.width;
        image->height = size.height;
        return rx::Single<AssetImagePtr>::just(image);
    }
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<Asset>&,
                                                  kit::photos::PixelSize) const override {
        return rx::Single<std::vector<AssetImagePtr>>::just({});
    }

    // Only regular albums count as the album type; every other subtype becomes a smart album.
    static AssetCollection collection(const Album& album) {
        AssetCollection c;
        c.localIdentifier = album.id;
        c.type = album.subtype == CollectionSubtype::albumRegular ? CollectionType::album
                                                                  : CollectionType::smartAlbum;
        c.subtype = album.subtype;
        c.localizedTitle = album.title;
        return c;
    }
};

// The part of a section the tests compare, its header and titles; operator<< makes gtest failure
// messages readable.
struct ShownSection {
    std::optional<std::string> header;
    std::vector<std::string> titles;
    friend bool operator==(const ShownSection&, const ShownSection&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ShownSection& s) {
        out << s.header.value_or("(none)") << ":";
        for (const auto& t : s.titles) out << " " << t;
        return out;
    }
};

std::vector<ShownSection> shown(const std::vector<AlbumsListSection>& sections) {
    std::vector<ShownSection> result;
    for (const auto& section : sections) {
        ShownSection s{section.model.header, {}};
        for (const auto& item : section.items) s.titles.push_back(item.title);
        result.push_back(s);
    }
    return result;
}

class AlbumsListViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        rx::setMainScheduler(main);
        Analytics::setProvider(std::make_shared<EventLog>(log));
        // The fake's selection entries and the analytics events go into the same log.
        albums->log = log;
    }
    void TearDown() override {
        Analytics::reset();
        rx::setMainScheduler(nullptr);
    }

    // Each call builds a fresh view model, so per-case loops do not share one.
    std::shared_ptr<AlbumsListViewModel> make() {
        return std::make_shared<AlbumsListViewModel>(albums, background);
    }

    // The sections the list delivers, after running the background, then the main thread.
    std::vector<std::vector<AlbumsListSection>> sections(AlbumsListViewModel& viewModel) {
        std::vector<std::vector<AlbumsListSection>> delivered;
        auto subscription = viewModel.section.subscribe(
            [&](const std::vector<AlbumsListSection>& s) { delivered.push_back(s); });
        // Running background alone must not deliver, since delivery hops to main.
        background->start();
        EXPECT_TRUE(delivered.empty()) << "delivered before the main thread ran";
        main->start();
        // The subscription ends when this returns; the copied sections stay valid.
        return delivered;
    }

    static std::string suggested() { return kit::ui::localized("SUGGESTED"); }
    static std::string other() { return kit::ui::localized("OTHER"); }

    std::shared_ptr<rx::VirtualTimeScheduler> main = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<rx::VirtualTimeScheduler> background =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeAlbums> albums = std::make_shared<FakeAlbums>();
};

TEST_F(AlbumsListViewModelTest, ListsTheUserLibraryFirstThenByNewestPhotoInTwoSections) {
    albums->albums = {
        {"videos", CollectionSubtype::smartAlbumVideos, "Videos", day(500)},
        {"trip", CollectionSubtype::albumRegular, "Trip", day(300)},
        {"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(100)},
        {"empty", CollectionSubtype::albumRegular, "Empty", std::nullopt},
        {"raw", CollectionSubtype::smartAlbumRAW, "RAW", day(400)},
        {"screens", CollectionSubtype::smartAlbumScreenshots, "Screenshots", std::nullopt},
        {"untitled", CollectionSubtype::smartAlbumScreenshots, std::nullopt, day(200)},
        {"recent", CollectionSubtype::smartAlbumRecentlyAdded, "Recently Added", day(500)},
        {"beach", CollectionSubtype::albumRegular, "Beach", day(600)},
    };
    auto viewModel = make();
    auto delivered = sections(*viewModel);
    ASSERT_EQ(delivered.size(), 1u);
    // Videos and Recently Added tie on the date and keep the library's order.
    EXPECT_EQ(
        shown(delivered[0]),
        (std::vector<ShownSection>{{suggested(), {"Recents", "Videos", "Recently Added", "N/A"}},
                                   {other(), {"Beach", "RAW", "Trip"}}}));
    // Each section's identity is its header text.
    EXPECT_EQ(delivered[0][0].model.identity, suggested());
    EXPECT_EQ(delivered[0][1].model.identity, other());
}

TEST_F(AlbumsListViewModelTest, TheOtherSectionIsListedOnlyWhenItHoldsAnAlbum) {
    struct Case {
        const char* name;
        std::vector<Album> albums;
        std::vector<ShownSection> expected;
    };
    // The Suggested section is always present, even when empty; Other appears only when it has an
    // album. An album without photos counts as nothing, like Recents in the second case.
    const Case cases[] = {
        {"smart albums only",
         {{"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(1)},
          {"empty", CollectionSubtype::albumRegular, "Empty", std::nullopt}},
         {{suggested(), {"Recents"}}}},
        {"folders only",
         {{"a", CollectionSubtype::albumRegular, "A", day(1)},
          {"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", std::nullopt}},
         {{suggested(), {}}, {other(), {"A"}}}},
        {"nothing", {}, {{suggested(), {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        albums->albums = c.albums;
        auto viewModel = make();
        auto delivered = sections(*viewModel);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(shown(delivered[0]), c.expected);
    }
}

TEST_F(AlbumsListViewModelTest, AnyFailedFetchGivesAnEmptyListOnTheMainThread) {
    albums->albums = {{"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(1)},
                      {"a", CollectionSubtype::albumRegular, "A", day(2)}};
    struct Case {
        const char* name;
        bool failCollections;
        std::set<std::string> failLastAsset;
    };
    // A failure in even one album's newest-photo fetch empties the whole list, just as a failed
    // album fetch does.
    const Case cases[] = {{"albums", true, {}}, {"one album's newest photo", false, {"a"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        albums->failCollections = c.failCollections;
        albums->failLastAsset = c.failLastAsset;
        auto viewModel = make();
        auto delivered = sections(*viewModel);
        ASSERT_EQ(delivered.size(), 1u);
        // A failure still yields one delivery, an empty list, rather than an error.
        EXPECT_TRUE(delivered[0].empty());
    }
}

TEST_F(AlbumsListViewModelTest, FetchesOncePerScreenHoweverManyObserve) {
    albums->albums = {{"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(1)}};
    auto viewModel = make();
    int first = 0;
    int second = 0;
    auto a = viewModel->section.subscribe([&](const auto&) { ++first; });
    auto b = viewModel->section.subscribe([&](const auto&) { ++second; });
    background->start();
    main->start();
    // Two observers trigger one fetch, and each of them gets the one result.
    EXPECT_EQ(albums->collectionFetches, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(AlbumsListViewModelTest, ThumbnailIsTheNewestPhotoAt100PixelsOrNone) {
    albums->albums = {{"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(2)},
                      {"a", CollectionSubtype::albumRegular, "A", day(1)}};
    albums->failImage = {"a/newest"};
    auto viewModel = make();
    auto delivered = sections(*viewModel);
    ASSERT_EQ(delivered.size(), 1u);
    struct Case {
        std::size_t section;
        bool hasImage;
    };
    // Checks the first item of each section: Recents gets an image, while A's failed request
    // yields a null image rather than an error.
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        std::vector<AssetImagePtr> images;
        auto subscription = delivered[0][c.section].items.at(0).image.subscribe(
            [&](const AssetImagePtr& image) { images.push_back(image); });
        background->start();
        // The thumbnail, too, waits for the main thread.
        EXPECT_TRUE(images.empty()) << "waits for the main thread";
        main->start();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0] != nullptr, c.hasImage);
    }
    using Request = std::pair<std::string, kit::photos::PixelSize>;
    // Each thumbnail asks for the album's newest asset at 100×100, in the order the tests
    // subscribed.
    EXPECT_EQ(albums->imageRequests,
              (std::vector<Request>{{"library/newest", {100, 100}}, {"a/newest", {100, 100}}}));
}

TEST_F(AlbumsListViewModelTest, ChoosingAnAlbumReportsItSelectsItThenDismisses) {
    albums->albums = {{"library", CollectionSubtype::smartAlbumUserLibrary, "Recents", day(2)},
                      {"untitled", CollectionSubtype::albumRegular, std::nullopt, day(1)}};
    auto viewModel = make();
    auto subscription = viewModel->actions.subscribe([this](const AlbumsListViewModel::Action& a) {
        if (a == AlbumsListViewModel::Action::dismiss) log->push_back("dismiss");
    });
    auto delivered = sections(*viewModel);
    ASSERT_EQ(delivered.size(), 1u);
    // The first item of the Other section is the untitled regular album.
    delivered[0][1].items.at(0).onSelected();
    // The title falls back to N/A in the analytics too. Reporting comes first, then the selection,
    // then the dismiss action.
    EXPECT_EQ(*log, (std::vector<std::string>{"photo_library_screen_filter_album_selected N/A",
                                              "selected untitled", "dismiss"}));
}

// Equality and identity look only at the title; the image stream and the handler are ignored.
TEST(AlbumsListCellViewModelTest, ItemsAreTheSameWhenTheirTitlesAre) {
    AlbumsListCellViewModel a{"Trip", rx::Observable<AssetImagePtr>::just(nullptr), [] {}};
    AlbumsListCellViewModel b{"Trip", rx::Observable<AssetImagePtr>::never(), nullptr};
    AlbumsListCellViewModel c{"Beach", a.image, a.onSelected};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_FALSE(a == c);
}

}  // namespace
