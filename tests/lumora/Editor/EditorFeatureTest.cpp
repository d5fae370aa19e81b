// The editor feature on the test store and virtual time: selection, the three edits, alerts and
// the photos handed over from outside the app. Use cases are fakes; the opening-action store is
// the real one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Editor/EditorTestSupport.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/Strings.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Editor/EditorFeature.h"
#include "store/TestStore.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
using editor_testing::assets;
using editor_testing::Assets;
using F = EditorFeature;
using State = F::State;
using Action = F::Action;
using Alert = store::PresentationAction<F::Alert>;
using TestStore = store::TestStore<State, Action>;

// Default selectedDate for a fresh state; kChosen differs from it so an edit can be seen to use
// the chosen date.
const F::Date kNow = F::Date(1'700'000'000s);
const F::Date kChosen = F::Date(1'600'000'000s);

class EditorFeatureTest : public ::testing::Test {
protected:
    // Analytics writes its defaults into a temporary directory and reports to `events`. TearDown
    // resets it so nothing carries over into the next test.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        Analytics::setProvider(events);
    }
    void TearDown() override { Analytics::reset(); }

    // Every store records its navigation in `segues` and shares `clock` with the use cases, so
    // advancing the store also advances their delays.
    std::unique_ptr<TestStore> makeStore(State initial = fresh()) {
        EditorEnvironment environment{
            useCases, [this](const EditorRouter::Segue& segue) { segues.push_back(segue); }};
        return std::make_unique<TestStore>(std::move(initial), F(environment).reducer(), clock);
    }

    static State fresh() {
        State state;
        state.selectedDate = kNow;
        return state;
    }
    // State as it is after a selection whose thumbnails have arrived, letting tests begin from
    // there without running the grid flow.
    State selected(const Assets& list) const {
        State state = fresh();
        state.assets = list;
        state.images = useCases->thumbnails(list);
        return state;
    }

    template <class Request>
    const Request& lastSegue() {
        EXPECT_FALSE(segues.empty());
        const auto* request = std::get_if<Request>(&segues.back().request);
        if (!request) throw std::logic_error("the last navigation went elsewhere");
        return *request;
    }

    // Wraps a view action as an Action so it can sit in a list beside other actions.
    static Action view(F::View action) { return action; }

    QTemporaryDir home;
    std::shared_ptr<editor_testing::EventLog> events = std::make_shared<editor_testing::EventLog>();
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<OpeningActionRepository> opening = std::make_shared<OpeningActionRepository>();
    std::shared_ptr<editor_testing::FakeEditorUseCases> useCases =
        std::make_shared<editor_testing::FakeEditorUseCases>(clock, opening);
    std::vector<EditorRouter::Segue> segues;
};

// Without a selection the edits explain themselves instead of starting; the grid opens anyway.
TEST_F(EditorFeatureTest, EditsWithoutSelectionShowTheNothingSelectedAlert) {
    // The three edits that need a selection. Each one is sent to a store that has none.
    const std::vector<std::pair<const char*, Action>> edits = {
        {"change date", view(F::ChangeDate{kChosen})},
        {"set location", view(F::GoToSetLocation{})},
        {"duplicate", view(F::DuplicateWithoutLocation{})},
    };
    for (const auto& [name, action] : edits) {
        SCOPED_TRACE(name);
        auto store = makeStore();
        // Instead of starting, each edit sets an alert with a title and text and no buttons.
        store->send(action, [](State& state) {
            state.alert = F::AlertState{kit::ui::localized("NOTHING_SELECTED_TITLE"),
                                        kit::ui::localized("NOTHING_SELECTED_TEXT"),
                                        {}};
        });
        store->send(Alert::dismissed(), [](State& state) { state.alert.reset(); });
        store->finish();
    }
    // None of the three navigated, changed a date or made a copy.
    EXPECT_TRUE(segues.empty());
    EXPECT_TRUE(useCases->copies.empty());
    EXPECT_TRUE(useCases->dateChanges.empty());

    auto store = makeStore();
    // The grid opens even with nothing selected, and then nothing is preselected.
    store->send(view(F::GoToPhotoLibrary{}));
    store->advance();
    ASSERT_EQ(segues.size(), 1u);
    EXPECT_EQ(segues[0].identifier(), QStringLiteral("toPhotoLibrary"));
    EXPECT_TRUE(lastSegue<EditorSegue::ToPhotoLibrary>().configuration.preselected.empty());
    // The grid's effect is still running when the test ends and is left unchecked.
    store->skipInFlightEffects();
}

// The grid opens with the selection preselected; its choice becomes the selection with 300 x 300
// thumbnails, and closing it without a choice empties both.
TEST_F(EditorFeatureTest, PhotoGridChoiceBecomesTheSelectionAndClosingEmptiesIt) {
    auto store = makeStore(selected(assets({"a"})));
    store->send(view(F::GoToPhotoLibrary{assets({"a"})}));
    store->advance();
    EXPECT_EQ(lastSegue<EditorSegue::ToPhotoLibrary>().configuration.preselected, assets({"a"}));

    // Calling the grid's selection callback feeds an AssetsSelected action back into the store.
    lastSegue<EditorSegue::ToPhotoLibrary>().configuration.selection(assets({"b", "c"}));
    store->receive(F::AssetsSelected{assets({"b", "c"})}, [](State& state) {
        state.assets = assets({"b", "c"});
    });
    // Thumbnails arrive 100 ms after the selection.
    store->advance(100ms);
    store->receive(F::ImagesFetched{useCases->thumbnails(assets({"b", "c"})), {}},
                   [&](State& state) {
                       state.images = useCases->thumbnails(assets({"b", "c"}));
                   });
    // Thumbnails are requested at 300 x 300 pixels.
    EXPECT_EQ(useCases->imageSizes.back(), (kit::photos::PixelSize{300, 300}));

    store->send(view(F::GoToPhotoLibrary{assets({"b", "c"})}));
    store->advance();
    // Closing the grid without a choice sends an empty selection, which clears the assets and then
    // the images.
    lastSegue<EditorSegue::ToPhotoLibrary>().configuration.onClose();
    store->receive(F::AssetsSelected{}, [](State& state) { state.assets.clear(); });
    store->advance(100ms);
    store->receive(F::ImagesFetched{}, [](State& state) { state.images.clear(); });
}

// A newer grid replaces a waiting one: the first grid's late answer is dropped.
TEST_F(EditorFeatureTest, AnswerOfAReplacedPhotoGridIsIgnored) {
    auto store = makeStore();
    store->send(view(F::GoToPhotoLibrary{}));
    store->advance();
    // A copy of the first grid's configuration, kept so that its callback can be called after the
    // second grid has opened.
    auto first = lastSegue<EditorSegue::ToPhotoLibrary>().configuration;
    store->send(view(F::GoToPhotoLibrary{}));
    store->advance();
    // The first grid answers first, yet only the second grid's selection is received.
    first.selection(assets({"late"}));
    lastSegue<EditorSegue::ToPhotoLibrary>().configuration.selection(assets({"b"}));
    store->receive(F::AssetsSelected{assets({"b"})},
                   [](State& state) { state.assets = assets({"b"}); });
    store->advance(100ms);
    store->receive(F::ImagesFetched{useCases->thumbnails(assets({"b"})), {}},
                   [&](State& state) { state.images = useCases->thumbnails(assets({"b"})); });
}

TEST_F(EditorFeatureTest, TwoQuickSelectionsDeliverOnlyTheSecondListsImages) {
    auto store = makeStore();
    store->send(F::AssetsSelected{assets({"a"})},
                [](State& state) { state.assets = assets({"a"}); });
    // The second selection comes 50 ms in, before the first one's 100 ms thumbnail fetch can
    // finish.
    store->advance(50ms);
    store->send(F::AssetsSelected{assets({"b", "c"})}, [](State& state) {
        state.assets = assets({"b", "c"});
    });
    store->advance(100ms);
    store->receive(F::ImagesFetched{useCases->thumbnails(assets({"b", "c"})), {}},
                   [&](State& state) {
                       state.images = useCases->thumbnails(assets({"b", "c"}));
                   });
    // Both lists were requested, but only the first request was abandoned.
    ASSERT_EQ(useCases->imageRequests.size(), 2u);
    EXPECT_TRUE(useCases->imageRequests[0].abandoned);
    EXPECT_FALSE(useCases->imageRequests[1].abandoned);
}

TEST_F(EditorFeatureTest, FailedThumbnailsShowTheErrorAndKeepThePreviousOnes) {
    // Starts with the thumbnails of "a" in place.
    auto store = makeStore(selected(assets({"a"})));
    useCases->imageError = std::make_exception_ptr(LumoraError::cannotGetImageData());
    store->send(F::AssetsSelected{assets({"b"})},
                [](State& state) { state.assets = assets({"b"}); });
    store->advance(100ms);
    // The failed fetch sets only an alert. The images stay those of "a" while the assets are
    // already "b".
    store->receive(F::ImagesFetched{{}, useCases->imageError}, [](State& state) {
        state.alert = F::AlertState{kit::ui::localized("ERROR"),
                                    LumoraError::cannotGetImageData().localizedDescription(),
                                    {}};
    });
}

// Dismissing the confirmation changes nothing and reports nothing.
TEST_F(EditorFeatureTest, DateConfirmationNamesTheCountAndDismissingChangesNothing) {
    auto store = makeStore(selected(assets({"a", "b", "c"})));
    store->send(view(F::ChangeDate{kChosen}), [](State& state) {
        // The title is formatted with the count of selected photos, and the single destructive
        // UPDATE button carries ConfirmChangeDate with the chosen date.
        state.alert = F::AlertState{kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", 3),
                                    std::nullopt,
                                    {{kit::ui::localized("UPDATE"), store::ButtonRole::Destructive,
                                      F::Alert{F::ConfirmChangeDate{kChosen}}}}};
    });
    EXPECT_NE(store->state().alert->title.find('3'), std::string::npos);
    // Dismissing clears the alert without confirming anything.
    store->send(Alert::dismissed(), [](State& state) { state.alert.reset(); });
    // No date change was asked for and no analytics event was sent.
    EXPECT_TRUE(useCases->dateChanges.empty());
    EXPECT_TRUE(events->events.empty());
}

// Date change and duplicate: processing until the finish screen has closed, then empty.
TEST_F(EditorFeatureTest, SuccessfulEditShowsTheFinishScreenAndEmptiesTheEditorAfterIt) {
    // Per edit: how to start it, the action it completes with, the edit type the finish screen
    // must show, and the analytics event names it must log.
    struct Case {
        const char* name;
        std::function<void(TestStore&)> start;
        Action completed;
        EditType edit;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"date",
         [](TestStore& store) {
             store.send(view(F::ChangeDate{kChosen}),
                        [](State& state) { state.alert = F::confirmationAlert(kChosen, 2); });
             // Confirming clears the alert and starts processing. Two photos stay below the batch
             // threshold, so no batch progress is set.
             store.send(Alert::presented(F::ConfirmChangeDate{kChosen}), [](State& state) {
                 state.alert.reset();
                 state.isProcessing = true;
             });
         },
         F::SetDateCompleted{},
         EditType::update(EditScope::date),
         {"editor_screen_update_date_confirmed"}},
        {"duplicate",
         [](TestStore& store) {
             // The duplicate starts at once, without a confirmation, and logs no event.
             store.send(view(F::DuplicateWithoutLocation{}),
                        [](State& state) { state.isProcessing = true; });
         },
         F::DuplicateNoLocationCompleted{},
         EditType::deleteLocation(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        segues.clear();
        events->events.clear();
        auto store = makeStore(selected(assets({"a", "b"})));
        c.start(*store);
        // The use cases answer after 100 ms; the completion carries no error and no batch count.
        store->advance(100ms);
        store->receive(c.completed);
        // The navigation to the finish screen runs only on this further advance.
        store->advance();
        ASSERT_EQ(segues.size(), 1u);
        EXPECT_EQ(segues[0].identifier(), QStringLiteral("toFinish"));
        const auto& finish = lastSegue<EditorSegue::ToFinish>().configuration;
        EXPECT_TRUE(finish.edit == c.edit);
        // Processing lasts while the finish screen is open; only its close ends it.
        EXPECT_TRUE(store->state().isProcessing);

        // Closing the finish screen sends CleanUp, which clears the processing flag, the assets
        // and the images.
        finish.doOnFinish();
        store->receive(F::CleanUp{}, [](State& state) {
            state.isProcessing = false;
            state.assets.clear();
            state.images.clear();
        });
        EXPECT_EQ(events->names(), c.events);
    }
    // Each edit made exactly one call, with the whole selection and, for the date change, the
    // chosen date.
    ASSERT_EQ(useCases->dateChanges.size(), 1u);
    EXPECT_EQ(useCases->dateChanges[0].date, kChosen);
    EXPECT_EQ(useCases->dateChanges[0].assets, assets({"a", "b"}));
    ASSERT_EQ(useCases->copies.size(), 1u);
    EXPECT_EQ(useCases->copies[0], assets({"a", "b"}));
}

TEST_F(EditorFeatureTest, FailedEditKeepsTheSelectionAndStopsProcessing) {
    // The same error makes both the date change and the duplicate fail.
    useCases->processError = std::make_exception_ptr(LumoraError::unsupportedAsset("a.xyz"));
    const auto expectedAlert =
        F::AlertState{kit::ui::localized("ERROR"),
                      LumoraError::unsupportedAsset("a.xyz").localizedDescription(),
                      {}};
    {
        auto store = makeStore(selected(assets({"a"})));
        store->send(view(F::ChangeDate{kChosen}),
                    [](State& state) { state.alert = F::confirmationAlert(kChosen, 1); });
        store->send(Alert::presented(F::ConfirmChangeDate{kChosen}), [](State& state) {
            state.alert.reset();
            state.isProcessing = true;
        });
        store->advance(100ms);
        // A failure shows the error's description and stops processing, but leaves the assets and
        // images in place for another try.
        store->receive(F::SetDateCompleted{useCases->processError}, [&](State& state) {
            state.alert = expectedAlert;
            state.isProcessing = false;
        });
    }
    {
        auto store = makeStore(selected(assets({"a"})));
        store->send(view(F::DuplicateWithoutLocation{}),
                    [](State& state) { state.isProcessing = true; });
        store->advance(100ms);
        store->receive(F::DuplicateNoLocationCompleted{useCases->processError}, [&](State& state) {
            state.alert = expectedAlert;
            state.isProcessing = false;
        });
    }
    // Neither failure navigated to the finish screen.
    EXPECT_TRUE(segues.empty());
}

// The location screen gets the images and assets; its completion empties the editor, and
// leaving it without applying keeps everything.
TEST_F(EditorFeatureTest, LocationScreenCompletionEmptiesTheEditor) {
    auto store = makeStore(selected(assets({"a", "b"})));
    const auto images = useCases->thumbnails(assets({"a", "b"}));
    // The location screen is handed exactly the images and assets sent with the action.
    store->send(view(F::GoToSetLocation{images, assets({"a", "b"})}));
    store->advance();
    ASSERT_EQ(segues.size(), 1u);
    EXPECT_EQ(segues[0].identifier(), QStringLiteral("toSetLocation"));
    const auto& location = lastSegue<EditorSegue::ToSetLocation>().configuration;
    EXPECT_EQ(location.selectedImages, images);
    EXPECT_EQ(location.selectedAssets, assets({"a", "b"}));

    // An hour with the location screen open changes nothing in the editor state.
    store->advance(1h);
    EXPECT_EQ(store->state(), selected(assets({"a", "b"})));

    // Only the location screen's completion callback sends CleanUp. It clears the assets and
    // images; isProcessing was never set.
    location.onLocationUpdateCompleted();
    store->receive(F::CleanUp{}, [](State& state) {
        state.assets.clear();
        state.images.clear();
    });
}

TEST_F(EditorFeatureTest, BindingsWriteScopeAndDate) {
    auto store = makeStore();
    // Bindings write straight into the bound state field and start no effect.
    store->send(store::binding(&State::editScope, EditScope::date),
                [](State& state) { state.editScope = EditScope::date; });
    store->send(store::binding(&State::selectedDate, kChosen),
                [](State& state) { state.selectedDate = kChosen; });
}

class EditorSharedAssetsTest : public EditorFeatureTest {
protected:
    // The two photos handed over from outside the app, as names with dates.
    const std::vector<SharedImageInfo> infos = {{"IMG_1", F::Date(1000ms)},
                                                {"IMG_2", F::Date(2000ms)}};
    LogCapture log;

    // Reads the repository's current action from the first value observe() delivers during
    // subscribe. Nothing is taken from later values.
    OptionalOpeningAction pending() const {
        OptionalOpeningAction current;
        opening->observe().take(1).subscribe(
            [&](const OptionalOpeningAction& value) { current = value; });
        return current;
    }
};

// Limited access: the full-access text, the failure logged, the hand-off left pending; once
// access is granted the next appearance delivers the same photos and consumes the hand-off.
TEST_F(EditorSharedAssetsTest, FailedLookupStaysPendingAndTheNextAppearanceRetries) {
    // The hand-off is pending before the editor appears.
    opening->setAction(OpeningLinkHandler::preselectAssets(infos));
    // Every lookup fails as with limited photo access.
    useCases->lookup = [](const auto&) -> Assets {
        throw LumoraError::photoLibraryNoAuthorization();
    };
    auto store = makeStore();
    store->send(view(F::OnAppear{}));
    store->advance(100ms);
    // The failure action is matched by its kind.
    store->receive(
        [](const Action& action) {
            return std::holds_alternative<F::ExtensionSharedImagePreselectFailed>(action);
        },
        [](State& state) {
            state.alert = F::AlertState{
                kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_TITLE"),
                kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_ONLY_FULL_ACCESS_SUPPORTED"),
                {}};
        });
    // The failure is logged once, prefixed by "Shared image fail due to " and the error's
    // description.
    EXPECT_EQ(log.count("Shared image fail due to " +
                        LumoraError::photoLibraryNoAuthorization().localizedDescription()),
              1u);
    // Nothing was consumed, so the hand-off stays pending, and no effect is left running after the
    // failure.
    EXPECT_EQ(useCases->consumed, 0);
    EXPECT_EQ(store->effectsInFlight(), 0u);
    ASSERT_EQ(events->events.size(), 1u);
    // The opening event is reported even though the lookup failed, with the number of photos
    // handed over.
    EXPECT_EQ(events->events[0].name, "open_from_share_extension");
    EXPECT_EQ(events->events[0].properties->at("images"), AnalyticsValue(std::int64_t{2}));

    store->send(Alert::dismissed(), [](State& state) { state.alert.reset(); });
    // Access now works: the next appearance looks up the same photos again.
    useCases->lookup = [](const auto&) { return assets({"one", "two"}); };
    store->send(view(F::OnAppear{}));
    store->advance(100ms);
    store->receive(F::SharedAssetsFound{infos, assets({"one", "two"})}, [](State& state) {
        state.assets = assets({"one", "two"});
    });
    // The hand-off was consumed once, after the second lookup, and both lookups asked for the same
    // infos.
    EXPECT_EQ(useCases->consumed, 1);
    EXPECT_EQ(useCases->lookups, (std::vector<std::vector<SharedImageInfo>>{infos, infos}));
    // The found photos then fetch their thumbnails like any other selection.
    store->advance(100ms);
    store->receive(F::ImagesFetched{useCases->thumbnails(assets({"one", "two"})), {}},
                   [&](State& state) {
                       state.images = useCases->thumbnails(assets({"one", "two"}));
                   });
    // The pipeline keeps watching for the next hand-off.
    store->skipInFlightEffects();
}

// Lookups answer on the library's background queue. A link that arrives while an older lookup's
// result is on its way to the main thread stays pending: nothing is marked consumed off the main
// thread, and the older result, once there, does not consume the newer hand-off, which its own
// lookup then fails to find and leaves for the next appearance.
TEST_F(EditorSharedAssetsTest, OlderLookupFinishingLateLeavesTheNewerHandOffPending) {
    // Lookups answer on this separate scheduler, so the test decides when a lookup finishes apart
    // from when the main store runs.
    auto background = std::make_shared<rx::VirtualTimeScheduler>();
    useCases->lookupClock = background;
    const std::vector<SharedImageInfo> newer = {{"IMG_3", F::Date(3000ms)}};
    const OpeningLinkHandler::Action newerHandOff = OpeningLinkHandler::preselectAssets(newer);
    opening->setAction(OpeningLinkHandler::preselectAssets(infos));
    // Only the first hand-off's photos are found; a lookup of the newer one fails.
    useCases->lookup = [&](const std::vector<SharedImageInfo>& asked) -> Assets {
        if (asked == infos) return assets({"one", "two"});
        throw LumoraError::photoLibraryNoAuthorization();
    };
    auto store = makeStore();
    store->send(view(F::OnAppear{}));

    // The older lookup finishes on the background scheduler, and the newer hand-off arrives before
    // its result reaches the main store.
    background->advanceBy(100ms);
    opening->setAction(newerHandOff);
    store->advance();
    // The older result is delivered on the main thread and selects its photos.
    store->receive(F::SharedAssetsFound{infos, assets({"one", "two"})}, [](State& state) {
        state.assets = assets({"one", "two"});
    });
    // The newer hand-off stays pending, and nothing was marked consumed while the lookup was
    // answering.
    EXPECT_EQ(pending(), OptionalOpeningAction{newerHandOff});
    EXPECT_EQ(useCases->consumedWhileAnswering, 0);

    // The newer lookup fails on the background scheduler, and that failure reaches the store.
    background->advanceBy(100ms);
    store->advance();
    store->receive(
        [](const Action& action) {
            return std::holds_alternative<F::ExtensionSharedImagePreselectFailed>(action);
        },
        [](State& state) {
            state.alert = F::AlertState{
                kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_TITLE"),
                kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_ONLY_FULL_ACCESS_SUPPORTED"),
                {}};
        });
    // After the failure the newer hand-off still waits for the next appearance. Both hand-offs
    // were looked up, in order.
    EXPECT_EQ(pending(), OptionalOpeningAction{newerHandOff});
    EXPECT_EQ(useCases->lookups, (std::vector<std::vector<SharedImageInfo>>{infos, newer}));
    // Thumbnails follow for the older result's selection.
    store->advance(100ms);
    store->receive(F::ImagesFetched{useCases->thumbnails(assets({"one", "two"})), {}},
                   [&](State& state) {
                       state.images = useCases->thumbnails(assets({"one", "two"}));
                   });
    store->skipInFlightEffects();
}

// Photos that are not in the library: the selection empties and the hand-off is consumed.
// Another failure is shown by its own description.
TEST_F(EditorSharedAssetsTest, NotFoundEmptiesTheSelectionAndOtherFailuresShowTheirText) {
    // Every lookup finds nothing in the library.
    useCases->lookup = [](const auto&) { return Assets{}; };
    auto store = makeStore(selected(assets({"a"})));
    // With no hand-off pending, appearing starts no lookup.
    store->send(view(F::OnAppear{}));
    store->advance(100ms);
    EXPECT_TRUE(useCases->lookups.empty());

    // A hand-off set while the editor is shown is picked up without another appearance.
    opening->setAction(OpeningLinkHandler::preselectAssets(infos));
    store->advance(100ms);
    // Finding nothing clears the selection and still consumes the hand-off, so it is not retried.
    store->receive(F::SharedAssetsFound{infos, {}}, [](State& state) { state.assets.clear(); });
    EXPECT_EQ(useCases->consumed, 1);
    store->advance(100ms);
    store->receive(F::ImagesFetched{}, [](State& state) { state.images.clear(); });
    // The repository holds no action after the consume.
    EXPECT_EQ(pending(), std::nullopt);

    // A failure that is not about access shows its own text as the alert message.
    useCases->lookup = [](const auto&) -> Assets { throw std::runtime_error("disk on fire"); };
    opening->setAction(OpeningLinkHandler::preselectAssets(infos));
    store->advance(100ms);
    store->receive(
        [](const Action& action) {
            return std::holds_alternative<F::ExtensionSharedImagePreselectFailed>(action);
        },
        [](State& state) {
            // The message is exactly the exception's text, under the shared-image error title.
            state.alert = F::AlertState{
                kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_TITLE"), "disk on fire", {}};
        });
}

}  // namespace
