/*
 * Drives the photo grid screen as a user would. The fixture opens a real library under a folder
 * grant, and open() presents a new controller in a navigation over a root screen in a shown
 * window. Each test then runs the hand-over clock until cells, badges, bars and labels reach the
 * expected state. openWith comes before open(), because open() builds the view model over what
 * openWith set up. Input is real Qt mouse events sent straight to widgets. Results are read from
 * the fixture's selections, closes and event log, and from counters that open() installs.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <functional>

#include "PhotoGrid/GridFixture.h"
#include "Routing/RoutingTestSupport.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCheckmark.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "rx/BehaviorSubject.h"

using namespace photo_grid_test;
using kit::photos::Asset;

namespace {

// Expectations follow the localized string for a key rather than literal English.
QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The point is in the target's own coordinates, and sendEvent delivers the event synchronously, so
// the widget has handled it when this returns.
void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The release carries NoButton as the held buttons, since the left button is up by then.
void click(QWidget* widget) {
    const QPoint at = widget->rect().center();
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// The grid screen in a navigation bar, presented full screen over a root screen in a window.
class PhotoGridScreenTest : public GridTest {
protected:
    // Each call replaces the controller, root and window. The settings and picker hooks only count
    // calls, and the navigation is presented without animation so the view is loaded at once.
    void open(std::vector<Asset> preselected = {}) {
        controller = std::make_shared<PhotoLibraryController>();
        controller->viewModel = makeViewModel(std::move(preselected));
        controller->openSettings = [this] { ++settingsOpened; };
        controller->presentLimitedLibraryPicker = [this](kit::ui::ViewController&) {
            ++pickerShown;
        };
        root = std::make_shared<kit::ui::ViewController>();
        window = routing_testing::shownWindow(root);
        root->present(std::make_shared<kit::ui::NavigationController>(controller), false);
        ASSERT_TRUE(controller->isViewLoaded());
    }
    PhotoCollectionCell* cellAt(int item) {
        return dynamic_cast<PhotoCollectionCell*>(controller->grid()->cellAt({0, item}));
    }
    // A badge counts as shown only when both the checkmark and the selection overlay are visible;
    // a missing cell counts as not shown.
    bool badgeShown(int item) {
        auto* cell = cellAt(item);
        return cell && !cell->checkmark()->isHidden() && !cell->selectionView()->isHidden();
    }
    // Waits until the grid shows `count` photos and every cell in view has its thumbnail.
    void waitForGrid(int count) {
        // The count is exact: for 6, item 5 must exist and item 6 must not, so a grid holding more
        // photos than expected keeps the wait going.
        ASSERT_TRUE(clock->runUntil([&] {
            if (!cellAt(count - 1) || cellAt(count)) return false;
            for (int i = 0; i < count; ++i)
                if (cellAt(i)->photoImageView()->showsPlaceholder()) return false;
            return true;
        }));
    }
    // Gives an empty string when there are no right items. tapRightItem, by contrast, needs at
    // least one item.
    QString rightItem() {
        const auto& items = controller->navigationItem().rightBarButtonItems();
        return items.empty() ? QString() : items.front().title;
    }
    void tapRightItem() { controller->navigationItem().rightBarButtonItems().front().action(); }
    // Does nothing unless LUMORA_GRID_RENDER_DIR is set. When it is, the screenshot is saved to
    // <dir>/<name>.png, and the folder is created if needed.
    void render(const char* name) {
        const QByteArray folder = qgetenv("LUMORA_GRID_RENDER_DIR");
        if (folder.isEmpty()) return;
        // Layouts that were invalidated settle as they would on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        QDir().mkpath(QString::fromLocal8Bit(folder));
        window->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/") +
                            QString::fromUtf8(name) + QStringLiteral(".png"));
    }

    std::shared_ptr<PhotoLibraryController> controller;
    kit::ui::ViewControllerPtr root;
    std::unique_ptr<kit::ui::Window> window;
    int settingsOpened = 0;
    int pickerShown = 0;
};

// The newest photo comes first: located, then trip[4] down to trip[0].
TEST_F(PhotoGridScreenTest, PreselectionShowsCheckedConfirmBarAndResetWhichClearsIt) {
    openWith(whole());
    // In grid order, located is item 0, trip[4] is 1, trip[3] is 2 and trip[2] is 3. So the
    // preselected photos are items 0, 1 and 3, and item 2 stays plain.
    open({assetFor(trip[4]), assetFor(trip[2]), assetFor(located)});
    waitForGrid(6);
    ASSERT_TRUE(clock->runUntil([&] { return badgeShown(0) && badgeShown(1) && badgeShown(3); }));
    EXPECT_FALSE(badgeShown(2));
    EXPECT_EQ(controller->title(), text("SELECT_PHOTOS"));
    EXPECT_EQ(controller->grid()->columns(), 4);
    EXPECT_EQ(controller->grid()->frameFor({0, 0}), QRect(5, 64, 93, 93));
    // The badge starts 30 points in from the right of the 93-point cell (25 wide plus a 5-point
    // margin), so x is 63.
    EXPECT_EQ(cellAt(0)->checkmark()->geometry(), QRect(93 - 30, 5, 25, 25));
    ASSERT_TRUE(clock->runUntil([&] { return !controller->confirmSelectionView()->isHidden(); }));
    EXPECT_EQ(controller->confirmSelectionView()->selectedImages().size(), 3u);
    EXPECT_EQ(controller->confirmSelectionView()->actionName(), text("CONFIRM_SELECTED"));
    EXPECT_EQ(rightItem(), text("RESET"));
    EXPECT_TRUE(controller->noAccessLabel()->isHidden());
    EXPECT_TRUE(controller->restrictedAccessView()->isHidden());
    render("selection");

    // Reset clears the whole selection. The right item returns to Close, and the log holds exactly
    // the shown and reset events.
    tapRightItem();
    ASSERT_TRUE(clock->runUntil([&] { return rightItem() == text("CLOSE"); }));
    EXPECT_TRUE(controller->confirmSelectionView()->isHidden());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(badgeShown(i)) << i;
    EXPECT_EQ(events->names(), (std::vector<std::string>{"photo_library_screen_shown",
                                                         "photo_library_screen_reset_clicked"}));
}

// A tap toggles one photo; a drag selects only once it is more than 20 points right of where
// it began, then each photo it enters once. Confirming dismisses first, then hands over.
TEST_F(PhotoGridScreenTest, TapsAndDragsSelectAndConfirmHandsOverAfterTheDismissal) {
    openWith(whole());
    open();
    waitForGrid(6);
    // Item 5 is trip[0]. It is chosen before the drag, so the hand-over below shows that choice
    // order, not grid order, decides the result.
    click(cellAt(5));
    ASSERT_TRUE(clock->runUntil([&] { return badgeShown(5); }));

    PhotoCollectionCell* first = cellAt(0);
    const QPoint start(10, first->height() / 2);
    send(first, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The drag's start is taken at dx 12 (x 22 in the cell). The moves to 22 and 30 are only 10
    // and 18 points past it, inside the 20-point threshold.
    for (int dx : {12, 22, 30}) {  // begins at 12, then stays within 20 points of that
        send(first, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    }
    // An always-true condition runs only the work due now, so any queued update lands before photo
    // 0 is checked.
    clock->runUntil([] { return true; });
    EXPECT_FALSE(badgeShown(0));
    // At dx 40 the drag is 28 points past its start, so photo 0 is selected. The later moves carry
    // it into photos 1 and 2.
    for (int dx : {40, 60, 120, 140, 220}) {  // past the threshold in photo 0, on to 1 and 2
        send(first, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    }
    send(first, QEvent::MouseButtonRelease, start + QPoint(220, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(clock->runUntil([&] { return badgeShown(0) && badgeShown(1) && badgeShown(2); }));
    EXPECT_FALSE(badgeShown(3));

    ASSERT_TRUE(clock->runUntil([&] { return !controller->confirmSelectionView()->isHidden(); }));
    bool dismissedFirst = false;
    // Wraps the model's confirm, keeping the original in the capture, to record whether the root
    // had already stopped presenting the grid when the hand-over starts.
    controller->viewModel->confirmSelection = [&,
                                               confirm = controller->viewModel->confirmSelection] {
        dismissedFirst = root->presentedViewController() == nullptr;
        confirm();
    };
    controller->confirmSelectionView()->onConfirmTap()();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_TRUE(dismissedFirst);
    std::vector<std::string> chosen;
    for (const auto& asset : selections[0]) chosen.push_back(asset.localIdentifier);
    // Choice order: the tapped trip[0] first, then the dragged items 0, 1 and 2, which are
    // located, trip[4] and trip[3].
    EXPECT_EQ(chosen, (std::vector<std::string>{
                          assetFor(trip[0]).localIdentifier, assetFor(located).localIdentifier,
                          assetFor(trip[4]).localIdentifier, assetFor(trip[3]).localIdentifier}));
    EXPECT_EQ(closes, 0);
}

TEST_F(PhotoGridScreenTest, CloseReportsCallsOnCloseAndDismisses) {
    openWith(whole());
    open();
    waitForGrid(6);
    EXPECT_EQ(rightItem(), text("CLOSE"));
    // Checked without running the clock: onClose, the empty hand-over and the dismissal are all in
    // place once the tap returns.
    tapRightItem();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(events->names().back(), "photo_library_screen_close_clicked");
}

// Limited access shows the banner at the bottom, above the confirm bar once something is chosen.
TEST_F(PhotoGridScreenTest, LimitedAccessBannerSitsAboveTheConfirmBar) {
    openWith(only({tripFolder}));
    open();
    waitForGrid(5);
    ASSERT_TRUE(clock->runUntil([&] { return !controller->restrictedAccessView()->isHidden(); }));
    const int height = controller->view()->height();
    EXPECT_EQ(controller->restrictedAccessToBottom(), 0);
    // QRect's bottom() is the last row inside the rectangle, so bottom() + 1 equal to the height
    // means the banner is flush with the view's bottom edge.
    EXPECT_EQ(controller->restrictedAccessView()->geometry().bottom() + 1, height);
    click(controller->restrictedAccessButton());
    EXPECT_EQ(pickerShown, 1);
    render("limited");

    // One chosen photo shows the confirm bar and lifts the banner by 66 points. Both are waited
    // for together.
    click(cellAt(1));
    ASSERT_TRUE(clock->runUntil([&] {
        return controller->restrictedAccessToBottom() == 66 &&
               !controller->confirmSelectionView()->isHidden();
    }));
    EXPECT_EQ(controller->restrictedAccessView()->geometry().bottom() + 1, height - 66);
    render("limited-selection");
}

TEST_F(PhotoGridScreenTest, WithoutAccessAsksForItAndOffersTheSettings) {
    // A declined grant leaves no photos, spinner or blur, only the note and the settings button,
    // whose click reaches open()'s counter.
    openWith(declined());
    open();
    ASSERT_TRUE(clock->runUntil([&] { return !controller->noAccessLabel()->isHidden(); }));
    EXPECT_FALSE(controller->goToSettingsButton()->isHidden());
    EXPECT_EQ(controller->noAccessLabel()->text(), text("NEED_AUTHORISATION_FOR_PHOTO_LIBRARY"));
    EXPECT_FALSE(controller->activity()->isAnimating());
    EXPECT_TRUE(controller->blurCoverView()->isHidden());
    EXPECT_EQ(controller->grid()->cellCount(), 0);
    click(controller->goToSettingsButton());
    EXPECT_EQ(settingsOpened, 1);
    render("no-access");
}

TEST_F(PhotoGridScreenTest, AnAlbumWithNothingUnderTheFilterSaysSo) {
    openWith(whole());
    open();
    waitForGrid(6);
    // Opening the grid starts at the user library, so the album is chosen once it shows.
    fetchedCollection->setSelectedCollection(folderAlbum(*library, tripFolder));
    // The Trip photos have no location, so the GPS-only filter leaves the album empty.
    controller->viewModel->setFilter(AssetFilter::gpsOnly);
    ASSERT_TRUE(clock->runUntil([&] { return !controller->noContentLabel()->isHidden(); }));
    EXPECT_EQ(controller->noContentLabel()->text(), text("NO_PHOTOS"));
    EXPECT_EQ(cellAt(0), nullptr);
    EXPECT_TRUE(controller->noAccessLabel()->isHidden());
    render("no-content");
}

// What the settings page and the limited banner do while the grid is open: the grant reaches the
// open grid at once, which selects the user library and shows its photos.
TEST_F(PhotoGridScreenTest, AGrantMadeWhileTheGridIsOpenShowsThePhotos) {
    // The third case opens with only Located (one photo) and adds Trip for six, staying limited.
    struct Case {
        const char* name;
        kit::photos::FolderGrant opened;
        int before;  // photos shown before the grant; 0: the no-access note
        std::function<void()> grant;
        int after;
        bool limited;
    };
    const Case cases[] = {
        {"settings grant the whole library", declined(), 0,
         [&] { library->changeFolderGrant(whole()); }, 6, false},
        {"settings grant one folder", declined(), 0,
         [&] { library->changeFolderGrant(only({tripFolder})); }, 5, true},
        {"the banner adds a folder", only({locatedFolder}), 1,
         [&] { library->addLimitedFolders({tripFolder}); }, 6, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        // Each case uses its own database, grant1 to grant3, so none starts from what an earlier
        // case indexed.
        openWith(c.opened, "grant" + std::to_string(++run) + ".sqlite");
        open();
        if (c.before == 0) {
            ASSERT_TRUE(clock->runUntil([&] { return !controller->noAccessLabel()->isHidden(); }));
        } else {
            waitForGrid(c.before);
        }

        // The grant goes to the library directly, and the open grid has to pick it up without
        // being reopened.
        c.grant();
        waitForGrid(c.after);
        EXPECT_TRUE(controller->noAccessLabel()->isHidden());
        EXPECT_TRUE(controller->goToSettingsButton()->isHidden());
        // The banner is hidden exactly when the grant is not limited.
        ASSERT_TRUE(clock->runUntil(
            [&] { return controller->restrictedAccessView()->isHidden() == !c.limited; }));
        EXPECT_TRUE(controller->blurCoverView()->isHidden());
        EXPECT_FALSE(controller->activity()->isAnimating());
    }
    render("granted-while-open");
}

// The grid, with the library's indexing progress in the test's hands.
class ScriptedIndexing : public PhotoLibraryContext {
public:
    using PhotoLibraryContext::PhotoLibraryContext;
    // The test pushes progress values here instead of the library. The subject starts from a
    // default-constructed progress, which leaves the line hidden.
    rx::Observable<kit::photos::IndexingProgress> indexingProgress() const override {
        return progress.asObservable();
    }
    rx::BehaviorSubject<kit::photos::IndexingProgress> progress{{}};
};

// A slim line under the filters says how far indexing has come, above the photos already there,
// and goes once indexing is done.
TEST_F(PhotoGridScreenTest, IndexingShowsALineUnderTheFiltersUntilItIsDone) {
    openWith(whole());
    // Set as the context before open(), which builds the view model, so the screen reads the
    // scripted progress.
    auto scripted = std::make_shared<ScriptedIndexing>(fetchedCollection, repository);
    context = scripted;
    open();
    waitForGrid(6);
    QLabel* line = controller->indexingStatusLabel();
    EXPECT_TRUE(line->isHidden());

    // Indexing with no counts yet shows the looking text. With counts 120 and 480, the line reads
    // Indexing 120 of 480.
    scripted->progress.onNext({true, 0, 0});
    ASSERT_TRUE(clock->runUntil([&] { return !line->isHidden(); }));
    EXPECT_EQ(line->text(), text("INDEXING_LOOKING"));
    scripted->progress.onNext({true, 120, 480});
    ASSERT_TRUE(
        clock->runUntil([&] { return line->text() == QStringLiteral("Indexing 120 of 480"); }));
    const QRect filters = controller->filtersView()->geometry();
    // While the line shows, it spans the view's width right under the filters, and the first row
    // moves from 64 down to 92.
    EXPECT_EQ(line->geometry(), QRect(0, filters.bottom() + 1, controller->view()->width(),
                                      PhotoLibraryController::kIndexingStatusHeight));
    // The first row starts below the line, not under it.
    EXPECT_EQ(controller->grid()->frameFor({0, 0}).top(), 64 + 28);
    render("indexing-over-photos");

    // Once indexing is over, the line hides and the first row returns to 64.
    scripted->progress.onNext({false, 480, 480});
    ASSERT_TRUE(clock->runUntil([&] { return line->isHidden(); }));
    EXPECT_EQ(controller->grid()->frameFor({0, 0}).top(), 64);
}

// The settings grant the whole library to a grid opened without access, and the library starts
// indexing: the grid says how far it has come, without calling the album empty, then shows the
// photos and drops the line.
TEST_F(PhotoGridScreenTest, AGrantShowsIndexingProgressUntilThePhotosAreIn) {
    // held.hook() runs after each scan batch and holds the scan until held.open(), so progress
    // stays at 0 of 6 meanwhile.
    photo_library_test::HeldScan held;
    openWith(declined(), "held.sqlite", [&](kit::photos::PhotoLibraryOptions& options) {
        options.afterScanBatch = held.hook();
    });
    open();
    ASSERT_TRUE(clock->runUntil([&] { return !controller->noAccessLabel()->isHidden(); }));
    QLabel* line = controller->indexingStatusLabel();
    EXPECT_TRUE(line->isHidden());

    library->changeFolderGrant(whole());
    ASSERT_TRUE(clock->runUntil([&] {
        return controller->noAccessLabel()->isHidden() && !line->isHidden() &&
               line->text() == QStringLiteral("Indexing 0 of 6") &&
               !controller->blurCoverView()->isVisible();
    }));
    // There are no cells yet, but while indexing the no-content text stays hidden.
    EXPECT_TRUE(controller->noContentLabel()->isHidden());
    EXPECT_EQ(controller->grid()->cellCount(), 0);
    const QRect filters = controller->filtersView()->geometry();
    EXPECT_EQ(line->geometry(), QRect(0, filters.bottom() + 1, controller->view()->width(),
                                      PhotoLibraryController::kIndexingStatusHeight));
    render("indexing");

    // Releasing the scan lets all six photos in, and then the line goes.
    held.open();
    waitForGrid(6);
    ASSERT_TRUE(clock->runUntil([&] { return line->isHidden(); }));
    EXPECT_TRUE(controller->noContentLabel()->isHidden());
}

}  // namespace
