/*
 * Runs the albums list against a real photo library of JPEG folders on disk. One test reads the
 * view model's sections and a thumbnail. The other opens the whole screen through a storyboard
 * segue with a dependency container, taps a cell and waits for the screen to close. Three virtual
 * schedulers are involved: work runs the image manager, background runs the fetches and main runs
 * UI delivery and animations. settle steps them in turn. Analytics go to an EventLog, and
 * RecordedSelection keeps the albums handed to the photo screens.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

#include "../Routing/RoutingTestSupport.h"
#include "AlbumsList/AlbumsListTestSupport.h"
#include "PhotoLibrary/PhotoLibraryFixture.h"
#include "di/Container.h"
#include "kit/photos/ImageManager.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Platform/PhotoLibrary/ImageManagerSource.h"
#include "lumora/Scenes/AlbumsList/AlbumsListCell.h"
#include "lumora/Scenes/AlbumsList/AlbumsListContext.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"
#include "lumora/Scenes/AlbumsList/AlbumsListScene.h"
#include "rx/MainScheduler.h"

namespace {

using namespace photo_library_test;
using albums_list_testing::EventLog;
using kit::photos::AssetCollection;

// The album choice as the photo screens' album repository receives it.
class RecordedSelection : public FetchedCollectionRepositoryType {
public:
    // Never emits; the list only writes the selection and never reads it back.
    rx::Observable<AssetCollection> selectedCollection() const override {
        return rx::Observable<AssetCollection>::never();
    }
    // Each choice is appended, so the test can check how many were made and which.
    void setSelectedCollection(AssetCollection collection) override {
        chosen.push_back(std::move(collection));
    }
    std::vector<AssetCollection> chosen;
};

// A real library of folders: two of them named alike, one empty, one holding only a folder.
// Fetches, thumbnails and the main thread all run on virtual schedulers the test turns.
class AlbumsListLibraryTest : public PhotoLibraryTest {
protected:
    // Beach holds two photos. Two folders both named Trip sit under different year folders, so
    // those year folders hold only a folder, and Empty holds nothing.
    void SetUp() override {
        writeJpeg(folder("Beach") / "a.jpg", localTime(2024, 3, 1), 160, 120);
        writeJpeg(folder("Beach") / "b.jpg", localTime(2024, 3, 2), 120, 160);
        writeJpeg(folder("2023/Trip") / "c.jpg", localTime(2023, 7, 1), 160, 120);
        writeJpeg(folder("2024/Trip") / "d.jpg", localTime(2024, 1, 10), 160, 120);
        folder("Empty");
        library = openLibrary(whole());
        drain(*library);
        kit::photos::ImageManagerOptions options;
        // Thumbnails are cached under the test's own root, and the image manager runs its work on
        // the work scheduler.
        options.cacheFolder = root() / "thumbnails";
        options.scheduler = work;
        // The repository reads the opened library, serves images through the image manager and
        // does its fetching on the background scheduler.
        repository = std::make_shared<PhotoLibraryRepository>(
            library,
            std::make_shared<ImageManagerSource>(
                std::make_shared<kit::photos::ImageManager>(options)),
            background);
        // Animations and main-thread delivery share one scheduler, so a single advanceBy moves
        // both.
        kit::ui::setAnimationScheduler(main);
        rx::setMainScheduler(main);
        Analytics::setProvider(std::make_shared<EventLog>(log));
    }
    // Both schedulers and the analytics provider are process-wide, so they are reset for later
    // tests.
    void TearDown() override {
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        kit::ui::setAnimationScheduler(nullptr);
    }

    // Lets every step run: decoding, fetching, then the main thread, for `seconds` of it.
    void settle(double seconds = 0.1) {
        // Ten rounds, because a step on one scheduler can queue work on another, such as a result
        // hopping to main after a fetch. With seconds = 1, each round advances main by 0.1 s.
        for (int i = 0; i < 10; ++i) {
            work->start();
            background->start();
            // Converts the fractional seconds into the scheduler's own Duration type.
            main->advanceBy(std::chrono::duration_cast<rx::Scheduler::Duration>(
                std::chrono::duration<double>(seconds / 10)));
        }
    }

    std::shared_ptr<rx::VirtualTimeScheduler> work = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<rx::VirtualTimeScheduler> background =
        std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<rx::VirtualTimeScheduler> main = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<kit::photos::PhotoLibrary> library;
    std::shared_ptr<PhotoLibraryRepository> repository;
    std::shared_ptr<RecordedSelection> selection = std::make_shared<RecordedSelection>();
    albums_list_testing::Log log = std::make_shared<std::vector<std::string>>();
};

TEST_F(AlbumsListLibraryTest, ListsTheAlbumsThatHoldPhotosWithTheirThumbnails) {
    // The context links the view model to the recorded selection and the real repository.
    AlbumsListViewModel viewModel(std::make_shared<AlbumsListContext>(selection, repository),
                                  background);
    std::vector<std::vector<AlbumsListSection>> delivered;
    auto subscription = viewModel.section.subscribe(
        [&](const std::vector<AlbumsListSection>& sections) { delivered.push_back(sections); });
    settle();
    // One delivery holds the whole list, not partial results.
    ASSERT_EQ(delivered.size(), 1u);
    const auto& sections = delivered[0];
    ASSERT_EQ(sections.size(), 2u);

    ASSERT_FALSE(sections[0].items.empty());
    // The user library comes first among the smart albums.
    EXPECT_EQ(sections[0].items[0].title,
              kit::photos::smartAlbumTitle(kit::photos::CollectionSubtype::smartAlbumUserLibrary));
    for (const auto& item : sections[0].items) {
        // Only JPEGs were written, so smart albums that would hold videos or RAW files are left
        // out.
        EXPECT_NE(item.title, "Videos") << "no video in the library";
        EXPECT_NE(item.title, "RAW");
    }
    std::vector<std::string> folders;
    for (const auto& item : sections[1].items) folders.push_back(item.title);
    // Newest photo first: Beach (2024-03-02), 2024/Trip (2024-01-10), 2023/Trip (2023-07-01). The
    // two Trips are titled with their parent folder, and Empty and the year folders do not appear.
    EXPECT_EQ(folders, (std::vector<std::string>{"Beach", "2024/Trip", "2023/Trip"}))
        << "newest photo first, folders of one name told apart; the empty folders are left out";

    std::vector<AssetImagePtr> images;
    // Each item's thumbnail is its own stream, so it needs a subscription and another settle
    // before it yields.
    auto thumbnail = sections[1].items[0].image.subscribe(
        [&](const AssetImagePtr& image) { images.push_back(image); });
    settle();
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0]);
    // The whole photo, at the size that covers the 100-pixel cell.
    EXPECT_EQ(std::min(images[0]->width, images[0]->height), 100);
}

// The screen as a router opens it: the storyboard's "AlbumsList" scene, completed by the
// container from the registered repositories, presented over a root screen.
TEST_F(AlbumsListLibraryTest, ScreenShowsTheSectionsAfterItsSpinnerAndClosesOnAChoice) {
    di::Container container;
    container.registerInstance<PhotoLibraryRepositoryType>(repository);
    container.registerInstance<FetchedCollectionRepositoryType>(selection);
    // Registers the scene's real dependencies; the view model registration below then supplies the
    // test's scheduler.
    registerAlbumsListScene(container);
    // The same view model on the test's background scheduler.
    container.autoRegister<AlbumsListViewModel, AlbumsListUseCases>(
        di::Scope::perRequest, [this](std::shared_ptr<AlbumsListUseCases> useCases) {
            return std::make_shared<AlbumsListViewModel>(std::move(useCases), background);
        });
    QString error;
    // Root is the initial scene, with a modal segue named toAlbumsList that leads to the
    // AlbumsList scene.
    auto storyboard = kit::ui::Storyboard::fromJson(
        R"({"initialScene": "Root",
            "scenes": [{"tag": "Root", "class": "Root"},
                       {"tag": "AlbumsList", "class": "AlbumsListController"}],
            "segues": [{"source": "Root", "identifier": "toAlbumsList", "kind": "modal",
                        "destination": "AlbumsList"}]})",
        &error);
    ASSERT_TRUE(storyboard) << error.toStdString();
    storyboard->setContainer(&container);
    // The names registered here match the "class" values in the storyboard JSON.
    storyboard->registerControllerClass(QStringLiteral("Root"),
                                        [] { return std::make_shared<kit::ui::ViewController>(); });
    storyboard->registerControllerClass(QStringLiteral("AlbumsListController"),
                                        [] { return std::make_shared<AlbumsListController>(); });
    auto opener = storyboard->instantiateInitialViewController();
    auto window = routing_testing::shownWindow(opener);
    // The segue presents the list over the root at once; its animation still has to run.
    ASSERT_TRUE(opener->performSegue(QStringLiteral("toAlbumsList")));
    auto* screen = dynamic_cast<AlbumsListController*>(opener->presentedViewController());
    // The container filled in the controller's view model when the storyboard built it.
    ASSERT_TRUE(screen && screen->viewModel);

    main->advanceBy(std::chrono::milliseconds(600));  // the presentation; nothing fetched yet
    EXPECT_EQ(screen->title().toStdString(), kit::ui::localized("SWITCH_ALBUM"));
    EXPECT_TRUE(screen->activity()->isAnimating());
    EXPECT_TRUE(screen->activity()->isVisible());
    EXPECT_TRUE(screen->tableView()->sections().empty());
    // Screenshots are written only when this environment variable names a folder.
    const char* screenshots = std::getenv("LUMORA_SCREENSHOT_DIR");
    if (screenshots)
        window->grab().save(QString::fromLocal8Bit(screenshots) +
                            QStringLiteral("/albums-list-loading.png"));

    // A full second of all three schedulers runs the fetch and the thumbnail loads.
    settle(1);
    EXPECT_FALSE(screen->activity()->isAnimating());
    kit::ui::TableView& table = *screen->tableView();
    ASSERT_EQ(table.sections().size(), 2u);
    ASSERT_TRUE(table.headerLabel(0) && table.headerLabel(1));
    // Both sides are lower-cased, so the header may be shown in a different case from the
    // localized string.
    EXPECT_EQ(table.headerLabel(0)->text().toLower().toStdString(),
              QString::fromStdString(kit::ui::localized("SUGGESTED")).toLower().toStdString());
    EXPECT_EQ(table.headerLabel(1)->text().toLower().toStdString(),
              QString::fromStdString(kit::ui::localized("OTHER")).toLower().toStdString());
    // Beach plus the two Trip folders.
    ASSERT_EQ(table.sections()[1].items.size(), 2u + 1u) << "both albums named Trip are listed";

    // The cell is found by its album title.
    auto* beach = dynamic_cast<AlbumsListCell*>(table.cellFor(QStringLiteral("Beach")));
    ASSERT_TRUE(beach);
    EXPECT_EQ(beach->albumNameLabel()->text(), QStringLiteral("Beach"));
    EXPECT_TRUE(beach->albumImageView()->image());
    EXPECT_FALSE(beach->activity()->isAnimating());

    if (screenshots)
        window->grab().save(QString::fromLocal8Bit(screenshots) +
                            QStringLiteral("/albums-list.png"));

    // A press and a release at the cell's centre are sent straight to the cell, which counts as a
    // tap.
    const QPointF centre = QRectF(beach->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, beach->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, beach->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(beach, &press);
    QCoreApplication::sendEvent(beach, &release);

    // The analytics event carries the album's title as its name property.
    EXPECT_EQ(*log, std::vector<std::string>{"photo_library_screen_filter_album_selected Beach"});
    ASSERT_EQ(selection->chosen.size(), 1u);
    // equivalent compares the actual folders, so differences in how the two paths are spelled do
    // not matter.
    EXPECT_TRUE(
        std::filesystem::equivalent(selection->chosen[0].folder, root() / "Pictures/Beach"));
    // The choice closes the screen; this lets the dismissal animation finish.
    settle(1);
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

}  // namespace
