// The editor's storyboard screen in an offscreen window: the container completes it, the
// embedded screen sends what its controls ask for, the feature's alerts appear in the window and
// their answers go back to the feature, and the router opens the next screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimeEdit>

#include "../Routing/RoutingTestSupport.h"
#include "Editor/EditorTestSupport.h"
#include "di/Container.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorPreview.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Editor/EditorScene.h"
#include "lumora/Scenes/Editor/EditorViewModel.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/BatchProgressView.h"
#include "lumora/Views/SelectPhotoStack.h"
#include "rx/MainScheduler.h"
#include "support/Clicks.h"

namespace {

using namespace std::chrono_literals;
using editor_testing::assets;
using F = EditorFeature;
using State = F::State;

// Main is a navigation controller rooted at Editor, and Editor embeds EditorScreenHost. Each route
// the router can take is a segue whose identifier names it, ending on a Destination scene. The
// tests only compare the storyboard tag of what ends up presented, so the presentation styles here
// matter only to the storyboard.
const char* const kStoryboard = R"({
  "initialScene": "Main",
  "scenes": [
    {"tag": "Main", "class": "NavigationController", "root": "Editor"},
    {"tag": "Editor", "class": "EditorController"},
    {"tag": "EditorScreenHost", "class": "AnyViewHosting"},
    {"tag": "PhotoLibrary", "class": "Destination"},
    {"tag": "Location", "class": "Destination"},
    {"tag": "Finish", "class": "Destination"}
  ],
  "segues": [
    {"source": "Editor", "identifier": "EmbedEditorScreen", "kind": "embed",
     "destination": "EditorScreenHost"},
    {"source": "Editor", "identifier": "toPhotoLibrary", "kind": "modal",
     "presentation": "fullScreen", "destination": "PhotoLibrary"},
    {"source": "Editor", "identifier": "toSetLocation", "kind": "push",
     "destination": "Location"},
    {"source": "Editor", "identifier": "toFinish", "kind": "modal",
     "presentation": "overFullScreen", "destination": "Finish"}
  ]
})";

// An empty controller stands in for every routed scene, so a test checks only which tag was
// presented, never that scene's contents.
class Destination : public kit::ui::ViewController {};

using test_support::click;

// Builds analytics, the DI container, the storyboard and a shown window around the editor, all
// driven by the base fixture's virtual clock through advance().
class EditorScreenTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        // Scheduled main-thread work from the store and views now runs on the test clock, so
        // nothing happens until advance() moves it.
        rx::setMainScheduler(clock);
        // The temporary directory must exist before its path is handed to UserDefaults below.
        ASSERT_TRUE(home.isValid());
        // Each test keeps its analytics defaults in its own temporary directory, which is deleted
        // with the fixture.
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        // Every reported event lands in this log, and the tests compare its names and properties.
        Analytics::setProvider(events);

        registerEditorScene(*container);
        // The use cases at the edge; the rest of the registration is the app's own.
        container->registerFactory<EditorViewModel>(di::Scope::perRequest, [this](di::Resolver&) {
            // The factory calls the virtual editorUseCases() at resolve time, so a subclass
            // fixture such as EditorPreviewTest can swap the use cases without touching the rest
            // of the registration.
            return std::make_shared<EditorViewModel>(editorUseCases());
        });
        QString error;
        // On a parse failure fromJson returns null and fills error, which the assertion below
        // prints.
        storyboard = kit::ui::Storyboard::fromJson(kStoryboard, &error);
        ASSERT_TRUE(storyboard) << error.toStdString();
        registerNavigationClasses(*storyboard);
        storyboard->registerControllerClass(QStringLiteral("EditorController"),
                                            [] { return std::make_shared<EditorController>(); });
        storyboard->registerControllerClass(QStringLiteral("Destination"),
                                            [] { return std::make_shared<Destination>(); });
        // The container must be set before instantiation, because controllers built by the
        // storyboard get their view model and router from it. The bare-container test shows what
        // happens without them.
        storyboard->setContainer(container.get());
        // Instantiating Main also builds its root Editor and runs the embed segue, so the host
        // child exists before any test body runs.
        root = storyboard->instantiateInitialViewController();
        window = routing_testing::shownWindow(root);
        navigation = dynamic_cast<kit::ui::NavigationController*>(root.get());
        ASSERT_TRUE(navigation);
        // The navigation controller's top is the Editor scene named as its root in the JSON.
        editor = dynamic_cast<EditorController*>(navigation->topViewController());
        ASSERT_TRUE(editor && editor->screen() && editor->store());
        // One virtual second lets the appear work run, so each test starts after
        // "editor_screen_shown" has been reported.
        advance(1);
    }
    void TearDown() override {
        // The window is released before the controller tree it shows, and analytics and the
        // scheduler are detached before the base fixture tears down its clock.
        window.reset();
        root.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    // By default the fixture hands the editor the fake use cases built below.
    virtual std::shared_ptr<EditorUseCases> editorUseCases() { return useCases; }

    EditorScreen& screen() { return *editor->screen(); }
    const State& state() { return editor->store()->state(); }
    // Sends the selection straight to the store, skipping the photo grid, then advances so the
    // state and the screen both reflect it.
    void select(const editor_testing::Assets& list) {
        editor->store()->send(F::AssetsSelected{list});
        advance(1);
    }
    // With no alert presented this returns "(none)", so a failed comparison prints something
    // readable instead of crashing.
    std::string alertTitle() {
        auto* alert = editor->presentedAlert();
        return alert ? alert->alertTitle().toStdString() : std::string("(none)");
    }

    QTemporaryDir home;
    std::shared_ptr<editor_testing::EventLog> events = std::make_shared<editor_testing::EventLog>();
    // The fake use cases share this repository, so setting an action on it later is what the
    // editor's hand-off watch sees.
    std::shared_ptr<OpeningActionRepository> opening = std::make_shared<OpeningActionRepository>();
    // Members initialise after the base class, so the base fixture's clock already exists when the
    // fakes receive it.
    std::shared_ptr<editor_testing::FakeEditorUseCases> useCases =
        std::make_shared<editor_testing::FakeEditorUseCases>(clock, opening);
    // The storyboard keeps only container.get(), so the container must outlive every controller it
    // builds.
    std::shared_ptr<di::Container> container = std::make_shared<di::Container>();
    std::shared_ptr<kit::ui::Storyboard> storyboard;
    kit::ui::ViewControllerPtr root;
    std::unique_ptr<kit::ui::Window> window;
    // These two pointers don't own anything. Both point into the tree owned by root.
    kit::ui::NavigationController* navigation = nullptr;
    EditorController* editor = nullptr;
};

// Shown: onAppear went to the feature (its hand-off watch runs), then "shown" was reported.
TEST_F(EditorScreenTest, IsCompletedEmbedsItsScreenAndReportsItselfShown) {
    EXPECT_TRUE(editor->viewModel);
    ASSERT_TRUE(editor->router);
    EXPECT_EQ(editor->router->controller(), editor);
    // The back button title is set to an empty string, which is different from no title at all
    // (nullopt).
    EXPECT_EQ(editor->navigationItem().backButtonTitle(), std::optional<QString>(QString()));
    ASSERT_EQ(editor->children().size(), 1u);
    EXPECT_EQ(editor->children()[0]->storyboardTag(), QStringLiteral("EditorScreenHost"));
    // Only the "shown" event has been reported at this point.
    EXPECT_EQ(events->names(), std::vector<std::string>{"editor_screen_shown"});
    // The hand-off watch is still running as an effect, which is why a later opening action can
    // still reach the feature.
    EXPECT_GE(editor->store()->effectsInFlight(), 1u);

    // The link carries "IMG_1", but the fake lookup returns "shared". The state ending up as
    // "shared" proves the assets come from the lookup's answer rather than from the link's raw
    // identifiers.
    opening->setAction(OpeningLinkHandler::preselectAssets({{"IMG_1", F::Date(1000ms)}}));
    useCases->lookup = [](const auto&) { return assets({"shared"}); };
    advance(1);
    EXPECT_EQ(state().assets, assets({"shared"}));
    EXPECT_EQ(screen().selectPhotoStack()->images(), useCases->thumbnails(assets({"shared"})));
}

// Without its use cases the screen stays bare: no view model, no router, no store.
TEST_F(EditorScreenTest, WithoutRepositoriesTheScreenHasNoViewModelNorRouter) {
    auto bare = std::make_shared<di::Container>();
    // This container has the scene's own registrations, but not the use-case-backed
    // EditorViewModel factory that the fixture adds.
    registerEditorScene(*bare);
    storyboard->setContainer(bare.get());
    auto made = std::dynamic_pointer_cast<EditorController>(
        storyboard->instantiateViewController(QStringLiteral("Editor")));
    ASSERT_TRUE(made);
    // Loading the view is where the controller wires its view model, router and store, so the
    // checks below must come after it.
    made->loadViewIfNeeded();
    EXPECT_FALSE(made->viewModel);
    EXPECT_FALSE(made->router);
    EXPECT_FALSE(made->store());
    // The storyboard must not keep pointing at bare, which is destroyed when this test body ends.
    storyboard->setContainer(container.get());
}

// The stack opens the grid with the selection preselected; its choice comes back.
TEST_F(EditorScreenTest, PhotoStackOpensThePhotoGridAndItsChoiceBecomesTheSelection) {
    select(assets({"a"}));
    // Clearing the log drops anything reported during the selection, so only the click's event is
    // compared.
    events->events.clear();
    click(screen().selectPhotoStack());
    advance(1);
    EXPECT_EQ(events->names(), std::vector<std::string>{"editor_screen_to_photo_library_clicked"});
    // The navigation controller around the editor presents.
    ASSERT_TRUE(navigation->presentedViewController());
    EXPECT_EQ(navigation->presentedViewController()->storyboardTag(),
              QStringLiteral("PhotoLibrary"));
    // The configuration handed to the grid is read back from the container. Its preselected list
    // is the current selection.
    auto configuration = container->resolve<PhotoLibraryViewModel::Configuration>();
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration.value()->preselected, assets({"a"}));
    // Calling the configuration's callback acts as the grid reporting a choice. The new list
    // replaces the selection instead of adding to it.
    configuration.value()->selection(assets({"b", "c"}));
    advance(1);
    EXPECT_EQ(state().assets, assets({"b", "c"}));
}

// Each edit button reports its edit and the count, then sends; with nothing selected the
// feature's alert appears in the window and its button dismisses it.
TEST_F(EditorScreenTest, EditButtonsReportThenSendAndNothingSelectedShowsAnAlert) {
    // Each case sets a scope so its button is the one the scope picker shows. It also records the
    // analytics action name the click must report.
    struct Case {
        const char* name;
        EditScope scope;
        ActionButton* (EditorScreen::*button)() const;
        const char* action;
    };
    const Case cases[] = {
        {"edit location", EditScope::location, &EditorScreen::editLocationButton,
         "update_location"},
        {"duplicate", EditScope::location, &EditorScreen::duplicateButton, "delete_location"},
        {"change date", EditScope::date, &EditorScreen::changeDateButton, "update_date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events->events.clear();
        // The scope is written through a store binding, the same path the picker uses.
        editor->store()->send(store::binding(&State::editScope, c.scope));
        advance(1);
        click((screen().*c.button)());
        advance(1);
        ASSERT_EQ(events->events.size(), 1u);
        EXPECT_EQ(events->events[0].name, "editor_screen_action_clicked");
        ASSERT_TRUE(events->events[0].properties);
        const auto& properties = *events->events[0].properties;
        EXPECT_EQ(properties.at("action"), AnalyticsValue(std::string(c.action)));
        // The fixture selects nothing, so every click reports a count of 0 and reaches the
        // nothing-selected alert.
        EXPECT_EQ(properties.at("assetsCount"), AnalyticsValue(std::int64_t{0}));
        EXPECT_EQ(alertTitle(), kit::ui::localized("NOTHING_SELECTED_TITLE"));
        ASSERT_TRUE(editor->presentedAlert());
        // tapAction is given the localized OK title, and it must find that action for the alert to
        // be dismissed.
        EXPECT_TRUE(
            editor->presentedAlert()->tapAction(QString::fromStdString(kit::ui::localized("OK"))));
        advance(1);
        // Tapping OK clears the feature's alert state, and with it the presented alert controller.
        EXPECT_FALSE(state().alert);
        EXPECT_FALSE(editor->presentedViewController());
    }
}

// Cancel answers "dismissed"; "UPDATE" confirms: the date goes to the processor and the screen
// shows the indicator instead of the stack, with every action disabled.
TEST_F(EditorScreenTest, DateConfirmationAnswersGoBackToTheFeature) {
    select(assets({"a", "b", "c"}));
    editor->store()->send(store::binding(&State::editScope, EditScope::date));
    advance(1);
    click(screen().changeDateButton());
    advance(1);
    // The title is formatted with the selection count, which is 3 here.
    EXPECT_EQ(alertTitle(), kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", 3));
    ASSERT_TRUE(editor->presentedAlert());
    EXPECT_TRUE(editor->presentedAlert()->cancel());
    advance(1);
    EXPECT_FALSE(state().alert);
    // Cancelling sends no date change to the use cases.
    EXPECT_TRUE(useCases->dateChanges.empty());

    click(screen().changeDateButton());
    advance(1);
    ASSERT_TRUE(editor->presentedAlert());
    const auto& actions = editor->presentedAlert()->actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].title.toStdString(), kit::ui::localized("UPDATE"));
    // The confirming action comes first in the alert and is styled destructive.
    EXPECT_EQ(actions[0].style, kit::ui::AlertActionStyle::destructive);
    EXPECT_TRUE(editor->presentedAlert()->tapAction(actions[0].title));
    advance(1);
    ASSERT_EQ(useCases->dateChanges.size(), 1u);
    // The date sent to the processor is the state's selected date at confirmation time.
    EXPECT_EQ(useCases->dateChanges[0].date, state().selectedDate);
    EXPECT_TRUE(state().isProcessing);
    EXPECT_TRUE(screen().selectPhotoStack()->isHidden());
    EXPECT_TRUE(screen().progressIndicator()->isVisible());
    EXPECT_TRUE(screen().progressIndicator()->isAnimating());
    // All three edit buttons are disabled while processing, not just the button that was tapped.
    for (auto* button :
         {screen().editLocationButton(), screen().duplicateButton(), screen().changeDateButton()})
        EXPECT_FALSE(button->isEnabled());
}

// Builds assets named p0, p1 and so on up to count - 1. A count of 0 gives an empty list.
editor_testing::Assets numbered(std::size_t count) {
    editor_testing::Assets list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(editor_testing::asset("p" + std::to_string(i)));
    return list;
}

// A copy of a screenful at most shows the indicator as before and no progress cover.
TEST_F(EditorScreenTest, AScreenfulRunsWithoutTheProgressCover) {
    // Exactly kBatchThreshold photos is the boundary that still runs without the cover.
    select(numbered(kBatchThreshold));
    click(screen().duplicateButton());
    // After 0.05 virtual seconds the copy has started, and the plain indicator is shown instead of
    // the cover.
    advance(0.05);
    EXPECT_TRUE(state().isProcessing);
    EXPECT_TRUE(screen().progressIndicator()->isAnimating());
    EXPECT_FALSE(screen().batchProgressView()->isVisible());
    ASSERT_EQ(useCases->copies.size(), 1u);
    // Every selected photo goes in one copy call.
    EXPECT_EQ(useCases->copies[0].size(), kBatchThreshold);
}

// One more photo and the cover counts the photos as they end; its Cancel goes to the feature,
// and the cover leaves once the photo in flight has ended.
TEST_F(EditorScreenTest, MoreThanAScreenfulShowsTheProgressCoverWithCancel) {
    // One photo past the threshold is the smallest batch that brings up the cover.
    const std::size_t count = kBatchThreshold + 1;
    select(numbered(count));
    click(screen().duplicateButton());
    advance(0.05);
    BatchProgressView* cover = screen().batchProgressView();
    ASSERT_TRUE(cover->isVisible());
    EXPECT_FALSE(screen().progressIndicator()->isAnimating()) << "the cover shows the progress";
    // The cover fills the whole screen, and its card sits inside the screen's bounds.
    EXPECT_EQ(cover->geometry(), screen().rect());
    EXPECT_TRUE(screen().rect().contains(cover->cardRect()));
    // 25 is the batch total here, so this expects kBatchThreshold + 1 to equal 25. Before the
    // first photo ends, the count shows 0.
    EXPECT_EQ(cover->progressLabel()->text().toStdString(), batchProgressText({0, 25}));
    advance(0.1);
    // One more tenth of a virtual second ends the first photo, so both the label and the bar show
    // 1.
    EXPECT_EQ(cover->progressLabel()->text().toStdString(), batchProgressText({1, 25}));
    EXPECT_EQ(cover->progressBar()->value(), 1);
    EXPECT_FALSE(cover->statusLabel()->isVisible());
    click(cover->cancelButton());
    // Cancel reaches the store without advancing time. The feature marks the batch as stopping
    // while the photo in flight keeps going.
    EXPECT_TRUE(state().isStoppingBatch);
    EXPECT_TRUE(cover->statusLabel()->isVisible());
    EXPECT_FALSE(cover->cancelButton()->isEnabled());
    // The cover leaves and the router presents Finish only after the photo in flight has ended. By
    // then two copy calls have been recorded.
    advance(1);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(useCases->copies.size(), 2u);
    ASSERT_TRUE(navigation->presentedViewController());
    EXPECT_EQ(navigation->presentedViewController()->storyboardTag(), QStringLiteral("Finish"));
}

// The scope picker and the date picker write the state, and the state drives them.
TEST_F(EditorScreenTest, ScopeAndDatePickersAreBoundBothWays) {
    auto* picker = screen().scopePicker();
    EXPECT_EQ(picker->selectedIndex(), 0);
    EXPECT_TRUE(screen().editLocationButton()->isVisible());
    // Tapping the centre of the second segment writes the date scope at once, before any time
    // passes.
    click(picker, picker->segmentRect(1).center());
    EXPECT_EQ(state().editScope, EditScope::date);
    // The date actions fade in.
    EXPECT_LT(kit::ui::alpha(screen().currentScopePage()), 1.0);
    advance(1);
    // After one virtual second the fade has finished, with the date page fully opaque and the
    // location button hidden.
    EXPECT_EQ(kit::ui::alpha(screen().currentScopePage()), 1.0);
    EXPECT_TRUE(screen().changeDateButton()->isVisible());
    EXPECT_FALSE(screen().editLocationButton()->isVisible());
    editor->store()->send(store::binding(&State::editScope, EditScope::location));
    // Sending the scope back to the store moves the picker to index 0 without advancing time.
    EXPECT_EQ(picker->selectedIndex(), 0);

    // The test date is 2020-05-06 at 07:08 on the system clock's epoch. The picker must show the
    // same instant to the millisecond.
    const auto date = F::Date(std::chrono::sys_days{std::chrono::year{2020} / 5 / 6} + 7h + 8min);
    editor->store()->send(store::binding(&State::selectedDate, date));
    const auto shown = screen().datePicker()->dateTime();
    EXPECT_EQ(
        shown.toMSecsSinceEpoch(),
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    // Moving the time field one hour later writes back a date exactly 1h later. 07:08 plus an hour
    // stays on the same day.
    screen().datePicker()->timeField()->setTime(shown.time().addSecs(3600));
    EXPECT_EQ(state().selectedDate, date + 1h);
}

// Builds a 60×60 RGB image of a single colour. Each row is 60 × 3 = 180 bytes, so the buffer holds
// 10,800 bytes.
AssetImagePtr solidImage(QColor color) {
    kit::photos::Image image;
    image.width = image.height = 60;
    image.stride = 180;
    for (int i = 0; i < 60 * 60; ++i) {
        image.bytes.push_back(static_cast<std::uint8_t>(color.red()));
        image.bytes.push_back(static_cast<std::uint8_t>(color.green()));
        image.bytes.push_back(static_cast<std::uint8_t>(color.blue()));
    }
    return std::make_shared<const kit::photos::Image>(std::move(image));
}

// The editor over the preview use cases the gallery shows it with.
class EditorPreviewTest : public EditorScreenTest {
protected:
    // Three distinct solid colours, so the stack's layers can be told apart in the snapshots.
    std::shared_ptr<EditorUseCases> editorUseCases() override {
        return std::make_shared<EditorPreviewUseCases>(std::vector<AssetImagePtr>{
            solidImage(QColor(0x4f, 0x8a, 0xc9)), solidImage(QColor(0xe0, 0x9a, 0x3e)),
            solidImage(QColor(0x6a, 0xa8, 0x4f))});
    }
};

// Each state rendered; the PNGs go to EDITOR_SNAPSHOT_DIR when it is set. A started edit keeps
// the preview processing.
TEST_F(EditorPreviewTest, RendersEachState) {
    // When the variable is unset, the images are only checked to be non-null and nothing is
    // written.
    const QString out = qEnvironmentVariable("EDITOR_SNAPSHOT_DIR");
    // Each snapshot first lets a virtual second pass, so animations such as the scope fade have
    // finished.
    auto snapshot = [&](const char* name) {
        advance(1);
        // Layout requests are posted events; let them run as the app's loop would.
        QCoreApplication::sendPostedEvents();
        // Grabbing the window renders the whole controller tree as it is laid out at that moment.
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        if (!out.isEmpty())
            image.save(QDir(out).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    snapshot("editor-empty");
    select(EditorPreviewUseCases::placeholderAssets(1));
    EXPECT_EQ(screen().selectPhotoStack()->images().size(), 1u);
    snapshot("editor-one-photo");
    select(EditorPreviewUseCases::placeholderAssets(25));
    EXPECT_EQ(screen().selectPhotoStack()->images().size(), 25u);
    snapshot("editor-25-photos");
    editor->store()->send(store::binding(&State::editScope, EditScope::date));
    snapshot("editor-date-scope");
    // The duplicate is sent as a view action, the same way the button sends it.
    editor->store()->send(F::View{F::DuplicateWithoutLocation{}});
    advance(3600);
    EXPECT_TRUE(state().isProcessing);
    snapshot("editor-processing");
    // The same processing state is also rendered at a wider window size to capture the layout
    // there.
    window->resize(900, 640);
    snapshot("editor-processing-wide");
}

}  // namespace
