/*
 * Drives the real app in an offscreen window for end-to-end tests. SetUp writes five dated JPEGs,
 * two of them with GPS tags, using exiftool. It then points the app at them and at a temporary
 * runtime folder through the environment, installs main-thread schedulers and launches; TearDown
 * undoes these steps. Helpers pump Qt's event loop through waitUntil rather than sleeping, and
 * find screens through the delegate's top view controller. choosePhotos, chooseScope and
 * finishAndReturn expect the editor to be showing when they are called, and relaunch builds a
 * fresh delegate over the same folders.
 */
#include "EndToEnd/AppWindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/Animation.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/SelectPhotoStack.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"

namespace app_window_test {

using namespace editing_test;

// Checks `done` between event batches of up to 20 ms, so the limit can be overshot by about one
// batch. A condition that already holds returns true at once, even with a limit of 0.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void type(QWidget* widget, const QString& typed) {
    // An ASSERT in a void helper returns only from the helper; callers need
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(widget);
    for (const QChar character : typed) {
        // Key code 0 with the character as text, sent straight to the widget, so focus plays no
        // part and each character gets a press and a release.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

void AppWindowTest::SetUp() {
    // exiftool writes the dates and GPS tags below; without it the fixture cannot be set up.
    ASSERT_TRUE(haveTool("exiftool"));
    // Three recent photos without a location, and two older ones taken at the Eiffel Tower;
    // the grid shows the newest first.
    const std::pair<const char*, const char*> photos[] = {{"harbour.jpg", "2023:06:01 09:00:00"},
                                                          {"market.jpg", "2023:05:01 09:00:00"},
                                                          {"garden.jpg", "2023:04:01 09:00:00"},
                                                          {"tower.jpg", "2019:03:01 09:00:00"},
                                                          {"river.jpg", "2019:02:01 09:00:00"}};
    fs::create_directories(library_);
    // Each photo gets its own capture date, so with newest first harbour sits at position 0 and
    // river at 4.
    for (const auto& [name, date] : photos) {
        writeImage(library_ / name, "JPG");
        setTags(library_ / name, {std::string("-DateTimeOriginal=") + date});
    }
    for (const char* located : {"tower.jpg", "river.jpg"}) {
        setTags(library_ / located, {"-GPSLatitude=48.8584", "-GPSLatitudeRef=N",
                                     "-GPSLongitude=2.2945", "-GPSLongitudeRef=E"});
    }
    ::setenv("LUMORA_LIBRARY_DIR", library_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.root().c_str(), 1);
    // As the app runs: the main scheduler and the animations on Qt's main thread.
    rx::setMainScheduler(rx::MainThreadScheduler::instance());
    // Both schedulers are set before launch, because the app built there schedules on them.
    kit::ui::setAnimationScheduler(rx::MainThreadScheduler::instance());

    ASSERT_NO_FATAL_FAILURE(launch());
}

void AppWindowTest::launch() {
    delegate_ = std::make_unique<AppDelegate>();
    // The window stays offscreen but still takes events.
    delegate_->makeWindow().setAttribute(Qt::WA_DontShowOnScreen);
    auto* navigation =
        dynamic_cast<kit::ui::NavigationController*>(delegate_->window()->rootViewController());
    ASSERT_TRUE(navigation);
    // The editor must be the top of the navigation stack at start; later helpers all go through
    // editor_.
    editor_ = dynamic_cast<EditorController*>(navigation->topViewController());
    ASSERT_TRUE(editor_ && editor_->screen() && editor_->store());
}

void AppWindowTest::grantWholeLibrary() {
    auto library = delegate_->dependencyContainer()->resolve<kit::photos::PhotoLibrary>();
    ASSERT_TRUE(library);
    bool granted = false;
    library.value()->requestAuthorization([&granted](kit::photos::AuthorizationStatus) {
        // The callback may come from another thread, so the flag is set on qApp's thread, where
        // waitUntil reads it.
        QMetaObject::invokeMethod(qApp, [&granted] { granted = true; });
    });
    ASSERT_TRUE(waitUntil([&] { return granted; }));
    // Authorization alone does not make the photos known; waiting for indexing lets later drops
    // and hand-offs find them.
    library.value()->waitUntilIndexed();
}

void AppWindowTest::relaunch() {
    // editor_ is cleared before the delegate that owns its controller is destroyed. Pending events
    // from the old app are processed before the new one launches.
    editor_ = nullptr;
    delegate_.reset();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(launch());
}

void AppWindowTest::TearDown() {
    // The delegate goes first, so nothing it leaves behind runs after the schedulers are unset.
    delegate_.reset();
    QCoreApplication::processEvents();
    rx::setMainScheduler(nullptr);
    kit::ui::setAnimationScheduler(nullptr);
    ::unsetenv("LUMORA_LIBRARY_DIR");
}

const EditorFeature::State& AppWindowTest::editorState() const {
    return editor_->store()->state();
}

EditorScreen& AppWindowTest::screen() const {
    return *editor_->screen();
}

PhotoLibraryController* AppWindowTest::grid() const {
    // Null unless the photo grid is on top; the waits below use this to tell when the grid has
    // opened and closed.
    return dynamic_cast<PhotoLibraryController*>(delegate_->topViewController());
}

void AppWindowTest::choosePhotos(const std::vector<int>& positions) {
    click(screen().selectPhotoStack());
    ASSERT_TRUE(waitUntil([&] {
        // Waits for at least the five cells SetUp wrote and for the blur cover to hide before
        // clicking any cell.
        return grid() && grid()->grid()->cellCount() >= 5 && !grid()->blurCoverView()->isVisible();
    })) << "the grid never showed the library";
    for (int position : positions) {
        kit::ui::CollectionView* collection = grid()->grid();
        // Positions index section 0, newest first.
        QWidget* cell = collection->cellAt({0, position});
        ASSERT_TRUE(cell) << position;
        click(cell);
    }
    ConfirmSelectionHosting* bar = grid()->confirmSelectionView();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    // The confirm bar's ActionButton confirms the selection and closes the grid.
    click(bar->findChild<ActionButton*>());
    ASSERT_TRUE(waitUntil([&] {
        // Done only when the grid is gone and both assets and thumbnails match the count; {0, 1,
        // 2} needs three of each.
        return !grid() && editorState().assets.size() == positions.size() &&
               editorState().images.size() == positions.size();
    })) << "the selection never reached the editor";
}

void AppWindowTest::finishAndReturn() {
    ASSERT_TRUE(waitUntil([&] {
        return dynamic_cast<FinishController*>(delegate_->topViewController()) != nullptr;
    })) << "no finish screen";
    ASSERT_TRUE(waitUntil([&] {
        // The finish screen closes on a real-time timer, so this waits for it to go and for the
        // editor's assets to clear.
        return !dynamic_cast<FinishController*>(delegate_->topViewController()) &&
               editorState().assets.empty();
    })) << "the finish screen never closed";
    EXPECT_TRUE(editorState().images.empty());
    EXPECT_FALSE(editorState().isProcessing);
}

void AppWindowTest::chooseScope(EditScope scope) {
    kit::ui::SegmentedControl* picker = screen().scopePicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    // Segment 0 is location and segment 1 is date; the click lands at the segment's centre, and
    // the state must change before the click returns.
    click(picker, picker->segmentRect(scope == EditScope::location ? 0 : 1).center());
    ASSERT_EQ(editorState().editScope, scope);
}

}  // namespace app_window_test
