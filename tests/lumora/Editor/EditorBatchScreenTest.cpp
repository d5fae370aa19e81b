// A date change of 200 real JPEGs in a temporary library, cancelled from the rendered progress
// cover while it runs: the photos before Cancel carry the new date, every other file is byte for
// byte what it was and keeps its indexed date, and the finish screen's count is the number of
// files exiftool reads as changed. The app's own registrations compose the editor; the main
// thread runs on virtual time that waits for the library's thread.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <map>

#include "AssetsProcessor/LibraryFiles.h"
#include "Editor/EditorTestSupport.h"
#include "di/Container.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScene.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Scenes/Finish/FinishScene.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/BatchProgressView.h"
#include "rx/MainScheduler.h"
#include "support/Clicks.h"

namespace {

using namespace std::chrono_literals;
using F = EditorFeature;
using State = F::State;

// Scene graph used by the storyboard: a navigation controller rooted at Editor. Editor embeds its
// screen host through "EmbedEditorScreen" and presents Finish modally over full screen through
// "toFinish". The test finds the finish screen as navigation->presentedViewController(), so it
// depends on that segue staying modal. The "class" values must match the names registered in
// SetUp.
const char* const kStoryboard = R"({
  "initialScene": "Main",
  "scenes": [
    {"tag": "Main", "class": "NavigationController", "root": "Editor"},
    {"tag": "Editor", "class": "EditorController"},
    {"tag": "EditorScreenHost", "class": "AnyViewHosting"},
    {"tag": "Finish", "class": "FinishController"}
  ],
  "segues": [
    {"source": "Editor", "identifier": "EmbedEditorScreen", "kind": "embed",
     "destination": "EditorScreenHost"},
    {"source": "Editor", "identifier": "toFinish", "kind": "modal",
     "presentation": "overFullScreen", "destination": "Finish"}
  ]
})";

// Also appears as the literal 200 in the label, progress bar and finish text checks below, so
// changing it means changing those too.
constexpr std::size_t kPhotos = 200;
// Written in exiftool's "yyyy:MM:dd HH:mm:ss" form because untouched files must read back exactly
// this string.
const char* const kOldDate = "2001:02:03 04:05:06";

// Maps an index to the file name that keys both indexedBefore and the exiftool results, for
// example 7 gives "p007.jpg". The 16-byte buffer holds the eight characters any index below 1000
// produces.
std::string photoName(std::size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03zu.jpg", i);
    return name;
}

// Builds on editing_test::LibraryFixture, which supplies root(), photos(), open(), allAssets(),
// drain() and library_.
class EditorBatchScreenTest : public editing_test::LibraryFixture {
protected:
    void SetUp() override {
        // Skipping inside SetUp skips the whole test, because exiftool is the only way the files
        // are read back.
        if (!editing_test::haveTool("exiftool")) GTEST_SKIP() << "exiftool reads the files back";
        ASSERT_TRUE(home.isValid());
        kit::ui::setLanguage("en");
        // One small JPEG with a known date, copied under 200 names.
        const auto seed = root() / "seed.jpg";
        editing_test::writeImage(seed, "JPG");
        editing_test::setTags(seed, {std::string("-DateTimeOriginal=") + kOldDate});
        original = editing_test::bytesOf(seed);
        for (std::size_t i = 0; i < kPhotos; ++i)
            std::filesystem::copy_file(seed, photos() / photoName(i));
        // open() runs after the copies exist so that the index lists all 200. The size check
        // confirms that each name was indexed once under its own originalFilename.
        open();
        for (const auto& asset : allAssets()) indexedBefore[asset.originalFilename] = asset;
        ASSERT_EQ(indexedBefore.size(), kPhotos);

        // Animations and main-thread scheduling both run on `clock`, so advanceBy and runUntil
        // drive the alert fade, the store and the progress cover. TearDown clears both again.
        kit::ui::setAnimationScheduler(clock);
        rx::setMainScheduler(clock);
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        Analytics::setProvider(events);

        // Same order as the app's composition: the library instance, its repositories, the assets
        // processor, the opening-action repository under its interface, then the editor and finish
        // scenes that resolve from them.
        container->registerInstance(library_);
        registerPhotoLibraryRepositories(*container);
        registerAssetsProcessor(*container);
        container->registerInstance(std::make_shared<OpeningActionRepository>())
            .implements<OpeningActionRepositoryType>();
        registerEditorScene(*container);
        registerFinishScene(*container);
        QString error;
        // On failure fromJson returns nothing and writes the reason to `error`, which the
        // assertion prints.
        storyboard = kit::ui::Storyboard::fromJson(kStoryboard, &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        // The controller classes are registered under the exact names kStoryboard uses in "class".
        // setContainer hands the storyboard the container populated above.
        registerNavigationClasses(*storyboard);
        storyboard->registerControllerClass(QStringLiteral("EditorController"),
                                            [] { return std::make_shared<EditorController>(); });
        storyboard->registerControllerClass(QStringLiteral("FinishController"),
                                            [] { return std::make_shared<FinishController>(); });
        storyboard->setContainer(container.get());
        window = std::make_unique<kit::ui::Window>();
        // With WA_DontShowOnScreen Qt treats the widgets as shown while drawing nothing, so
        // isVisible() checks on the progress cover still mean something.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(390, 844);
        window->setRootViewController(storyboard->instantiateInitialViewController());
        window->makeKeyAndVisible();
        // The root must be the navigation controller from "Main" and its top must be the Editor.
        // Both casts are checked before any test uses the screen or the store.
        navigation = dynamic_cast<kit::ui::NavigationController*>(window->rootViewController());
        ASSERT_TRUE(navigation);
        editor = dynamic_cast<EditorController*>(navigation->topViewController());
        ASSERT_TRUE(editor && editor->screen() && editor->store());
    }
    void TearDown() override {
        // The window and its controllers are destroyed before the global schedulers are set back
        // to nullptr.
        window.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        kit::ui::setAnimationScheduler(nullptr);
    }

    const State& state() { return editor->store()->state(); }

    // The photos in the order the selection lists them, which is the order they are written.
    std::vector<kit::photos::Asset> selection() {
        std::vector<kit::photos::Asset> chosen;
        // at() throws if a name was not indexed, so a missing photo stops the test instead of
        // yielding a default asset.
        for (std::size_t i = 0; i < kPhotos; ++i) chosen.push_back(indexedBefore.at(photoName(i)));
        return chosen;
    }

    QTemporaryDir home;
    std::shared_ptr<editor_testing::WakingClock> clock =
        std::make_shared<editor_testing::WakingClock>();
    std::shared_ptr<editor_testing::EventLog> events = std::make_shared<editor_testing::EventLog>();
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    std::unique_ptr<kit::ui::Window> window;
    kit::ui::NavigationController* navigation = nullptr;
    EditorController* editor = nullptr;
    std::string original;
    std::map<std::string, kit::photos::Asset> indexedBefore;
};

TEST_F(EditorBatchScreenTest, CancelledDateChangeLeavesEveryPhotoChangedOrUntouched) {
    EditorScreen& screen = *editor->screen();
    BatchProgressView* progress = screen.batchProgressView();
    ASSERT_TRUE(progress);
    // The selection goes straight to the store, bypassing the photo grid, in the file order that
    // selection() gives.
    editor->store()->send(F::AssetsSelected{selection()});
    editor->store()->send(store::binding(&State::editScope, EditScope::date));
    // 2021-07-04 12:34 as a system_clock time point, which is UTC.
    const auto date = F::Date(std::chrono::sys_days{std::chrono::year{2021} / 7 / 4} + 12h + 34min);
    editor->store()->send(store::binding(&State::selectedDate, date));
    clock->advanceBy(1s);

    test_support::click(screen.changeDateButton());
    clock->advanceBy(1s);
    ASSERT_TRUE(editor->presentedAlert());
    // tapAction finds the button by its localized title and returns whether one matched.
    EXPECT_TRUE(
        editor->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("UPDATE"))));
    // The answer comes once the alert has faded out.
    clock->advanceBy(1s);
    // 200 photos is past the batch threshold, so `batch` appears. runUntil reports whether the
    // condition came true, and the assertion stops the test if it did not.
    ASSERT_TRUE(clock->runUntil([&] { return state().batch.has_value(); }));
    EXPECT_TRUE(progress->isVisible());

    // Cancel once five photos are done, as the cover shows them.
    ASSERT_TRUE(clock->runUntil([&] { return state().batch && state().batch->done >= 5; }));
    // Copied here because the batch keeps moving on after Cancel. The label, the bar and the later
    // lower bound all use this snapshot.
    const BatchProgress shown = *state().batch;
    EXPECT_EQ(progress->progressLabel()->text().toStdString(), batchProgressText(shown));
    EXPECT_EQ(progress->progressLabel()->text().toStdString(),
              std::to_string(shown.done) + " of 200");
    EXPECT_EQ(progress->progressBar()->value(), static_cast<int>(shown.done));
    EXPECT_EQ(progress->progressBar()->maximum(), 200);
    // After Cancel the button is disabled, so the cover cannot send a second stop, and the status
    // label shows that it is stopping.
    test_support::click(progress->cancelButton());
    EXPECT_TRUE(state().isStoppingBatch);
    EXPECT_FALSE(progress->cancelButton()->isEnabled());
    EXPECT_TRUE(progress->statusLabel()->isVisible());

    // The batch state clears only when the edit has completed, including the photo that was in
    // progress at Cancel.
    ASSERT_TRUE(clock->runUntil([&] { return !state().batch; }));
    EXPECT_FALSE(progress->isVisible());
    clock->advanceBy(1s);
    auto* finish = dynamic_cast<FinishController*>(navigation->presentedViewController());
    ASSERT_TRUE(finish) << "no finish screen";
    ASSERT_TRUE(finish->infoTextLabel());
    // Captured now so the on-screen text can be compared with the count read from the files later.
    const std::string onScreen = finish->infoTextLabel()->text().toStdString();

    drain();
    // QDateTime formats in local time. For example, in a zone two hours ahead of UTC the chosen
    // date becomes "2021:07:04 14:34:00", which is what exiftool reads from a changed file.
    const auto expected = QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(date))
                              .toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))
                              .toStdString();
    const auto tags = editing_test::exifTagsInFolder(photos());
    // One result per file, so every one of the 200 names below has tags to check.
    ASSERT_EQ(tags.size(), kPhotos);
    std::map<std::string, kit::photos::Asset> indexedAfter;
    for (const auto& asset : allAssets()) indexedAfter[asset.originalFilename] = asset;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < kPhotos; ++i) {
        const std::string name = photoName(i);
        SCOPED_TRACE(name);
        const auto& read = tags.at(name);
        // A missing tag reads as an empty string, which fails both branches rather than throwing.
        const std::string dateRead = read.value("EXIF:DateTimeOriginal", std::string());
        if (dateRead == expected) {
            // Written in the order of the selection: only a prefix is changed.
            EXPECT_EQ(changed, i);
            ++changed;
            EXPECT_EQ(indexedAfter.at(name).creationDate, date);
        } else {
            EXPECT_EQ(dateRead, kOldDate);
            // Byte equality with the tagged seed shows that Cancel left these files untouched, not
            // merely that their date tag was kept.
            EXPECT_TRUE(editing_test::bytesOf(photos() / name) == original) << "touched";
            EXPECT_EQ(indexedAfter.at(name).creationDate, indexedBefore.at(name).creationDate);
        }
    }
    // At least the photos shown at Cancel, plus the one that was still being written when Cancel
    // came.
    EXPECT_GE(changed, shown.done);
    EXPECT_LT(changed, kPhotos) << "Cancel stopped nothing";
    // The finish text is the date-updated message plus a newline and the count text, and that
    // count must equal the number of files exiftool reads as changed.
    EXPECT_EQ(onScreen,
              kit::ui::localized("PHOTO_DATE_UPDATED") + "\n" + batchCountText({changed, kPhotos}));
    EXPECT_NE(onScreen.find(std::to_string(changed) + " of 200 photos changed"), std::string::npos)
        << onScreen;
}

}  // namespace
