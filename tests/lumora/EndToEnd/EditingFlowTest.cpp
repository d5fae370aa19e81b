// The whole app in an offscreen window over a temporary folder of real photos, driven the way a
// user drives it: clicks on the editor, the photo grid, the confirm bar and the alerts. Files are
// read back with exiftool. Waits follow the app's own work (indexing, writing, the finish screen's
// timer on the real clock); nothing here sleeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTimeEdit>
#include <functional>

#include "AssetsProcessor/LibraryFiles.h"
#include "InstanceChannel.h"
#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/SelectPhotoStack.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"
#include "support/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;
using namespace editing_test;

// Runs the event loop until `done` holds; false after `limit` without it.
bool waitUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void click(QWidget* widget, QPoint at) {
    ASSERT_TRUE(widget);
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    click(widget, widget->rect().center());
}

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

class EditingFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(haveTool("exiftool"));
        // Three recent photos without a location, and two older ones taken at the Eiffel Tower;
        // the grid shows the newest first.
        const std::pair<const char*, const char*> photos[] = {
            {"harbour.jpg", "2023:06:01 09:00:00"},
            {"market.jpg", "2023:05:01 09:00:00"},
            {"garden.jpg", "2023:04:01 09:00:00"},
            {"tower.jpg", "2019:03:01 09:00:00"},
            {"river.jpg", "2019:02:01 09:00:00"}};
        fs::create_directories(library_);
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
        kit::ui::setAnimationScheduler(rx::MainThreadScheduler::instance());

        delegate_ = std::make_unique<AppDelegate>();
        delegate_->makeWindow().setAttribute(Qt::WA_DontShowOnScreen);
        auto* navigation =
            dynamic_cast<kit::ui::NavigationController*>(delegate_->window()->rootViewController());
        ASSERT_TRUE(navigation);
        editor_ = dynamic_cast<EditorController*>(navigation->topViewController());
        ASSERT_TRUE(editor_ && editor_->screen() && editor_->store());
    }

    void TearDown() override {
        delegate_.reset();
        QCoreApplication::processEvents();
        rx::setMainScheduler(nullptr);
        kit::ui::setAnimationScheduler(nullptr);
        ::unsetenv("LUMORA_LIBRARY_DIR");
    }

    const EditorFeature::State& editorState() const { return editor_->store()->state(); }
    EditorScreen& screen() const { return *editor_->screen(); }

    PhotoLibraryController* grid() const {
        return dynamic_cast<PhotoLibraryController*>(delegate_->topViewController());
    }

    // Opens the grid from the editor, clicks the photos at `positions` (newest first) and
    // confirms; returns once the editor holds them and their thumbnails.
    void choosePhotos(const std::vector<int>& positions) {
        click(screen().selectPhotoStack());
        ASSERT_TRUE(waitUntil([&] {
            return grid() && grid()->grid()->cellCount() >= 5 &&
                   !grid()->blurCoverView()->isVisible();
        })) << "the grid never showed the library";
        for (int position : positions) {
            kit::ui::CollectionView* collection = grid()->grid();
            QWidget* cell = collection->cellAt({0, position});
            ASSERT_TRUE(cell) << position;
            click(cell);
        }
        ConfirmSelectionHosting* bar = grid()->confirmSelectionView();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
        click(bar->findChild<ActionButton*>());
        ASSERT_TRUE(waitUntil([&] {
            return !grid() && editorState().assets.size() == positions.size() &&
                   editorState().images.size() == positions.size();
        })) << "the selection never reached the editor";
    }

    // Waits for the finish screen to appear and go, and for the editor to be empty again.
    void finishAndReturn() {
        ASSERT_TRUE(waitUntil([&] {
            return dynamic_cast<FinishController*>(delegate_->topViewController()) != nullptr;
        })) << "no finish screen";
        EXPECT_TRUE(editorState().isProcessing);
        ASSERT_TRUE(waitUntil([&] {
            return !dynamic_cast<FinishController*>(delegate_->topViewController()) &&
                   editorState().assets.empty();
        })) << "the finish screen never closed";
        EXPECT_TRUE(editorState().images.empty());
        EXPECT_FALSE(editorState().isProcessing);
    }

    void chooseScope(EditScope scope) {
        kit::ui::SegmentedControl* picker = screen().scopePicker();
        ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
        click(picker, picker->segmentRect(scope == EditScope::location ? 0 : 1).center());
        ASSERT_EQ(editorState().editScope, scope);
    }

    TemporaryHome home_;
    fs::path library_ = home_.root() / "Pictures";
    std::unique_ptr<AppDelegate> delegate_;
    EditorController* editor_ = nullptr;
};

TEST_F(EditingFlowTest, DateChangeAndCopiesWithoutLocationFromTheWindow) {
    // Three photos get one new date, chosen in the date picker and confirmed with "UPDATE".
    choosePhotos({0, 1, 2});
    std::vector<fs::path> dated;
    for (const auto& asset : editorState().assets) dated.push_back(asset.path);
    chooseScope(EditScope::date);
    kit::ui::CompactDatePicker* picker = screen().datePicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    picker->dateField()->setDate(QDate(2001, 2, 3));
    picker->timeField()->setTime(QTime(4, 5));
    click(screen().changeDateButton());
    kit::ui::AlertController* alert = editor_->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(),
              QString::fromStdString(kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", 3)));
    ASSERT_TRUE(alert->tapAction(text("UPDATE")));
    finishAndReturn();
    for (const fs::path& file : dated) {
        SCOPED_TRACE(file.filename().string());
        const auto tags = exifTags(file);
        EXPECT_EQ(tags.value("EXIF:DateTimeOriginal", ""), "2001:02:03 04:05:00");
    }

    // The two located photos are now the newest; copies without location are saved beside them.
    chooseScope(EditScope::location);
    choosePhotos({0, 1});
    std::vector<fs::path> located;
    for (const auto& asset : editorState().assets) located.push_back(asset.path);
    ASSERT_EQ(located.size(), 2u);
    click(screen().duplicateButton());
    finishAndReturn();
    for (const fs::path& original : located) {
        SCOPED_TRACE(original.filename().string());
        const fs::path copy =
            original.parent_path() / (original.stem().string() + " (no location).jpg");
        ASSERT_TRUE(fs::exists(copy));
        EXPECT_FALSE(hasTagContaining(exifTags(copy), "GPS"));
        EXPECT_TRUE(hasTagContaining(exifTags(original), "GPSLatitude"));
    }
}

// `lumora share` in another process hands two library photos to this running window, which
// makes them the editor's selection.
TEST_F(EditingFlowTest, SharedPhotosBecomeTheSelectionOfTheRunningWindow) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([this](const std::string& url) { return delegate_->open(url); }));
    // The user gave Lumora the library earlier: a hand-off needs access to all of it.
    auto library = delegate_->dependencyContainer()->resolve<kit::photos::PhotoLibrary>();
    ASSERT_TRUE(library);
    bool granted = false;
    library.value()->requestAuthorization([&granted](kit::photos::AuthorizationStatus) {
        QMetaObject::invokeMethod(qApp, [&granted] { granted = true; });
    });
    ASSERT_TRUE(waitUntil([&] { return granted; }));

    QProcess share;
    share.start(QStringLiteral(LUMORA_BINARY),
                {QStringLiteral("share"), QString::fromStdString((library_ / "tower.jpg").string()),
                 QString::fromStdString((library_ / "garden.jpg").string())});
    ASSERT_TRUE(waitUntil([&] { return share.state() == QProcess::NotRunning; }));
    EXPECT_EQ(share.exitCode(), 0) << share.readAllStandardError().toStdString();

    ASSERT_TRUE(waitUntil([&] { return editorState().images.size() == 2; }))
        << "the shared photos never became the selection";
    std::vector<std::string> names;
    for (const auto& asset : editorState().assets) names.push_back(asset.path.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"garden.jpg", "tower.jpg"}));
}

}  // namespace
