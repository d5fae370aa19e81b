// The editor over the real scene context as the container composes it: a temporary photo
// library, the real repositories and the metadata writer. A date change goes through the feature
// and is read back from the file by exiftool.
#include <gtest/gtest.h>

#include <QDateTime>

#include "AssetsProcessor/LibraryFiles.h"
#include "Editor/EditorTestSupport.h"
#include "di/Container.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryRegistration.h"
#include "lumora/Scenes/Editor/EditorFeature.h"
#include "lumora/Scenes/Editor/EditorScene.h"
#include "lumora/Scenes/Editor/EditorViewModel.h"
#include "store/TestStore.h"

namespace {

using namespace std::chrono_literals;
using F = EditorFeature;
using State = F::State;
using Action = F::Action;

// Adds only the exiftool check to the library fixture; each test builds its own files and
// container.
class EditorEndToEndTest : public editing_test::LibraryFixture {
protected:
    void SetUp() override {
        // Skips the test when exiftool is missing, because the result is checked only by reading
        // the files back with it.
        if (!editing_test::haveTool("exiftool")) GTEST_SKIP() << "exiftool reads the files back";
    }
};

TEST_F(EditorEndToEndTest, DateChangeIsWrittenIntoTheSelectedFiles) {
    for (const char* name : {"a.jpg", "b.jpg"}) editing_test::writeImage(photos() / name, "JPG");
    // The two files start with different dates, so a write that reached only one of them shows up.
    editing_test::setTags(photos() / "a.jpg", {"-DateTimeOriginal=2001:02:03 04:05:06"});
    editing_test::setTags(photos() / "b.jpg", {"-DateTimeOriginal=2015:11:12 13:14:15"});
    // Opened after the files exist so that assetNamed finds both.
    open();
    const std::vector<kit::photos::Asset> chosen = {assetNamed("a.jpg"), assetNamed("b.jpg")};

    // Composed as the app composes it: the repositories, then the editor's registration.
    di::Container container;
    // Registered in the app's order; registerEditorScene comes last because the editor resolves
    // the repositories and the processor registered before it.
    container.registerInstance(library_);
    registerPhotoLibraryRepositories(container);
    registerAssetsProcessor(container);
    container.registerInstance(std::make_shared<OpeningActionRepository>())
        .implements<OpeningActionRepositoryType>();
    registerEditorScene(container);
    // resolve yields either a value or an error. The error's message explains which dependency
    // could not be built.
    auto viewModel = container.resolve<EditorViewModel>();
    ASSERT_TRUE(viewModel) << viewModel.error().message();
    auto context = viewModel.value()->useCases;
    // The view model must carry the real EditorContext, so the edits below reach the real metadata
    // writer and photo library.
    EXPECT_TRUE(std::dynamic_pointer_cast<EditorContext>(context));
    std::vector<EditorRouter::Segue> segues;
    EditorEnvironment environment{
        context, [&](const EditorRouter::Segue& segue) { segues.push_back(segue); }};
    auto clock = std::make_shared<editor_testing::WakingClock>();
    State initial;
    // The real reducer runs on the clock that waits for the library's thread.
    store::TestStore<State, Action> store(initial, F(environment).reducer(), clock);

    store.send(F::AssetsSelected{chosen}, [&](State& state) { state.assets = chosen; });
    // Wait until the thumbnails have landed in the store's state, then match the action that
    // delivered them by kind.
    ASSERT_TRUE(clock->runUntil([&] { return !store.state().images.empty(); }));
    F::Images thumbnails;
    store.receive(
        [&](const Action& action) {
            const auto* fetched = std::get_if<F::ImagesFetched>(&action);
            // Fetches that carry an error are rejected, so only a successful one is taken and its
            // images are kept.
            if (!fetched || fetched->error) return false;
            thumbnails = fetched->images;
            return true;
        },
        [&](State& state) { state.images = thumbnails; });
    ASSERT_EQ(thumbnails.size(), 2u);
    // Real thumbnails decoded from the files, so the first one has a non-zero width.
    EXPECT_TRUE(thumbnails[0] && thumbnails[0]->width > 0);

    const auto date = F::Date(std::chrono::sys_days{std::chrono::year{2021} / 7 / 4} + 12h + 34min);
    // The confirmation counts the two selected photos.
    store.send(F::View{F::ChangeDate{date}},
               [&](State& state) { state.alert = F::confirmationAlert(date, 2); });
    // Two photos are below the batch threshold, so the edit only sets isProcessing and no progress
    // appears.
    store.send(store::PresentationAction<F::Alert>::presented(F::ConfirmChangeDate{date}),
               [](State& state) {
                   state.alert.reset();
                   state.isProcessing = true;
               });
    // Success opens the finish screen at once.
    ASSERT_TRUE(clock->runUntil([&] { return !segues.empty(); }));
    // The default action means no error and no batch count.
    store.receive(F::SetDateCompleted{});
    store.advance();
    ASSERT_EQ(segues.size(), 1u);
    // Closing the finish screen is what sends CleanUp, which empties the selection, its thumbnails
    // and the processing flag.
    std::get<EditorSegue::ToFinish>(segues[0].request).configuration.doOnFinish();
    store.receive(F::CleanUp{}, [](State& state) {
        state.isProcessing = false;
        state.assets.clear();
        state.images.clear();
    });

    drain();
    // The expected tag text is the chosen date in local time, in exiftool's date form.
    const auto expected = QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(date))
                              .toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))
                              .toStdString();
    for (const char* name : {"a.jpg", "b.jpg"}) {
        SCOPED_TRACE(name);
        // at() throws if the tag is missing. The index must also report the new creation date.
        EXPECT_EQ(editing_test::exifTags(photos() / name).at("EXIF:DateTimeOriginal"), expected);
        EXPECT_EQ(assetNamed(name).creationDate, date);
    }
}

}  // namespace
