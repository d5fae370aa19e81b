// The editor feature with more photos than one grid screen shows: the date change and the copy
// without location run photo by photo with progress, Cancel stops after the current photo, and
// the finish screen or the error alert says how many were changed. At the threshold and below
// nothing changes. Use cases are fakes on virtual time.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Editor/EditorTestSupport.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/Strings.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Editor/EditorFeature.h"
#include "store/TestStore.h"

namespace {

using namespace std::chrono_literals;
using editor_testing::Assets;
using F = EditorFeature;
using State = F::State;
using Action = F::Action;
using Alert = store::PresentationAction<F::Alert>;
using TestStore = store::TestStore<State, Action>;

const F::Date kChosen = F::Date(1'600'000'000s);

Assets numbered(std::size_t count) {
    Assets list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(editor_testing::asset("p" + std::to_string(i)));
    return list;
}

class EditorBatchFeatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::ui::setLanguage("en");
        ASSERT_TRUE(home.isValid());
        Analytics::setUserDefaults(std::make_shared<kit::services::UserDefaults>(
            home.filePath(QStringLiteral("defaults.json")).toStdString()));
        Analytics::setProvider(events);
    }
    void TearDown() override {
        Analytics::reset();
        kit::ui::setLanguage("en");
    }

    std::unique_ptr<TestStore> makeStore(const Assets& list) {
        EditorEnvironment environment{
            useCases, [this](const EditorRouter::Segue& segue) { segues.push_back(segue); }};
        State state;
        state.selectedDate = kChosen;
        state.assets = list;
        return std::make_unique<TestStore>(std::move(state), F(environment).reducer(), clock);
    }

    // The two edits that may run as a batch, started as the screen starts them, and how each
    // ends and what it asked the use cases for.
    struct Edit {
        const char* name;
        std::function<void(TestStore&, std::size_t, bool batch)> start;
        std::function<Action(rx::Error, std::optional<BatchCount>)> completed;
        EditType type;
        std::function<std::vector<Assets>()> requests;
    };
    std::vector<Edit> edits() {
        return {
            {"date",
             [](TestStore& store, std::size_t count, bool batch) {
                 store.send(F::View{F::ChangeDate{kChosen}}, [&](State& state) {
                     state.alert = F::confirmationAlert(kChosen, count);
                 });
                 store.send(Alert::presented(F::ConfirmChangeDate{kChosen}), [&](State& state) {
                     state.alert.reset();
                     state.isProcessing = true;
                     if (batch) state.batch = BatchProgress{0, count};
                 });
             },
             [](rx::Error error, std::optional<BatchCount> changed) -> Action {
                 return F::SetDateCompleted{error, changed};
             },
             EditType::update(EditScope::date),
             [this] {
                 std::vector<Assets> requests;
                 for (const auto& change : useCases->dateChanges) {
                     EXPECT_EQ(change.date, kChosen);
                     requests.push_back(change.assets);
                 }
                 return requests;
             }},
            {"duplicate",
             [](TestStore& store, std::size_t count, bool batch) {
                 store.send(F::View{F::DuplicateWithoutLocation{}}, [&](State& state) {
                     state.isProcessing = true;
                     if (batch) state.batch = BatchProgress{0, count};
                 });
             },
             [](rx::Error error, std::optional<BatchCount> changed) -> Action {
                 return F::DuplicateNoLocationCompleted{error, changed};
             },
             EditType::deleteLocation(), [this] { return useCases->copies; }},
        };
    }

    // Lets the photos from `from` to `to` end, one per 100 ms, each reporting its progress.
    static void receiveProgress(TestStore& store, std::size_t from, std::size_t to,
                                std::size_t total) {
        for (std::size_t done = from; done <= to; ++done) {
            store.advance(100ms);
            store.receive(F::BatchProgressed{{done, total}}, [&](State& state) {
                state.batch = BatchProgress{done, total};
            });
        }
    }

    QTemporaryDir home;
    std::shared_ptr<editor_testing::EventLog> events = std::make_shared<editor_testing::EventLog>();
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
    std::shared_ptr<OpeningActionRepository> opening = std::make_shared<OpeningActionRepository>();
    std::shared_ptr<editor_testing::FakeEditorUseCases> useCases =
        std::make_shared<editor_testing::FakeEditorUseCases>(clock, opening);
    std::vector<EditorRouter::Segue> segues;
};

// At the threshold the edit asks once for all photos and finishes as it always has; one more
// photo and it asks photo by photo, in order, reporting each, and the finish screen counts.
TEST_F(EditorBatchFeatureTest, MoreThanAScreenfulRunsPhotoByPhotoAndTheFinishScreenCounts) {
    for (const auto& edit : edits()) {
        for (std::size_t count : {kBatchThreshold, kBatchThreshold + 1}) {
            SCOPED_TRACE(std::string(edit.name) + " " + std::to_string(count));
            useCases->dateChanges.clear();
            useCases->copies.clear();
            segues.clear();
            // Stated, not asked of runsAsBatch: one photo past the threshold is the first batch.
            const bool batch = count == kBatchThreshold + 1;
            const Assets list = numbered(count);
            auto store = makeStore(list);
            edit.start(*store, count, batch);
            if (batch) {
                receiveProgress(*store, 1, count, count);
                store->receive(edit.completed({}, BatchCount{count, count}),
                               [](State& state) { state.batch.reset(); });
                std::vector<Assets> oneByOne;
                for (const auto& asset : list) oneByOne.push_back({asset});
                EXPECT_EQ(edit.requests(), oneByOne);
            } else {
                store->advance(100ms);
                store->receive(edit.completed({}, std::nullopt));
                EXPECT_EQ(edit.requests(), std::vector<Assets>{list});
            }
            store->advance();
            ASSERT_EQ(segues.size(), 1u);
            const auto* finish = std::get_if<EditorSegue::ToFinish>(&segues[0].request);
            ASSERT_TRUE(finish);
            EXPECT_TRUE(finish->configuration.edit == edit.type);
            EXPECT_EQ(finish->configuration.changed,
                      batch ? std::optional<BatchCount>(BatchCount{count, count}) : std::nullopt);
            const FinishViewModel finishScreen(finish->configuration);
            EXPECT_EQ(finishScreen.infoText,
                      kit::ui::localized(edit.type.finishTextKey()) +
                          (batch ? "\n" + std::to_string(count) + " of " + std::to_string(count) +
                                       " photos changed"
                                 : std::string()));
            finish->configuration.doOnFinish();
            store->receive(F::CleanUp{}, [](State& state) {
                state.isProcessing = false;
                state.assets.clear();
            });
        }
    }
}

// Cancel while the third photo is written: it ends and counts, no fourth starts, a second
// Cancel adds nothing, and the finish screen says 3 of 30.
TEST_F(EditorBatchFeatureTest, CancelStopsAfterTheCurrentPhotoAndFinishesWithTheCount) {
    for (const auto& edit : edits()) {
        SCOPED_TRACE(edit.name);
        useCases->dateChanges.clear();
        useCases->copies.clear();
        segues.clear();
        auto store = makeStore(numbered(30));
        edit.start(*store, 30, true);
        receiveProgress(*store, 1, 2, 30);
        store->advance(50ms);
        store->send(F::View{F::CancelBatch{}}, [](State& state) { state.isStoppingBatch = true; });
        store->send(F::View{F::CancelBatch{}});
        store->advance(50ms);
        store->receive(F::BatchProgressed{{3, 30}}, [](State& state) {
            state.batch = BatchProgress{3, 30};
        });
        store->receive(edit.completed({}, BatchCount{3, 30}), [](State& state) {
            state.batch.reset();
            state.isStoppingBatch = false;
        });
        store->advance(10s);
        EXPECT_EQ(edit.requests().size(), 3u);
        ASSERT_EQ(segues.size(), 1u);
        const auto& finish = std::get<EditorSegue::ToFinish>(segues[0].request).configuration;
        EXPECT_EQ(finish.changed, (BatchCount{3, 30}));
        EXPECT_EQ(FinishViewModel(finish).infoText,
                  kit::ui::localized(edit.type.finishTextKey()) + "\n3 of 30 photos changed");
        finish.doOnFinish();
        store->receive(F::CleanUp{}, [](State& state) {
            state.isProcessing = false;
            state.assets.clear();
        });
        // Nothing runs: Cancel has nothing to stop.
        store->send(F::View{F::CancelBatch{}});
    }
}

// A photo that fails does not stop the others; the alert names the failure and the count, and
// the selection stays for another try.
TEST_F(EditorBatchFeatureTest, AFailedPhotoEndsWithAnAlertThatCounts) {
    for (const auto& edit : edits()) {
        SCOPED_TRACE(edit.name);
        segues.clear();
        auto store = makeStore(numbered(26));
        edit.start(*store, 26, true);
        receiveProgress(*store, 1, 1, 26);
        useCases->processError = std::make_exception_ptr(LumoraError::cannotGetImageData());
        receiveProgress(*store, 2, 3, 26);
        const auto failure = useCases->processError;
        useCases->processError = nullptr;
        receiveProgress(*store, 4, 26, 26);
        const auto alert = F::errorAlert(failure, BatchCount{24, 26});
        ASSERT_TRUE(alert.message);
        EXPECT_NE(alert.message->find(kit::ui::localized("CANNOT_GET_IMAGE_DATA")),
                  std::string::npos);
        EXPECT_NE(alert.message->find("24 of 26 photos changed"), std::string::npos);
        store->receive(edit.completed(failure, BatchCount{24, 26}), [&](State& state) {
            state.batch.reset();
            state.alert = alert;
            state.isProcessing = false;
        });
        store->advance(10s);
        EXPECT_TRUE(segues.empty());
    }
}

}  // namespace
