// The store itself: its state stream, the order of reductions, teardown, bindings and alerts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Probe.h"
#include "rx/VirtualTimeScheduler.h"
#include "store/Alert.h"
#include "store/Binding.h"
#include "store/Store.h"

namespace {

using namespace std::chrono_literals;
using probe::Action;
using probe::Effect;
using probe::Got;
using probe::Log;

// Both store schedulers are the same virtual-time scheduler, so effects run and their actions are
// delivered only when a test advances it.
class StoreTest : public ::testing::Test {
protected:
    std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
        std::make_shared<rx::VirtualTimeScheduler>();
    store::Schedulers schedulers{scheduler, scheduler};
};

TEST_F(StoreTest, StateStreamsStartWithTheCurrentValueAndSkipRepeats) {
    store::Store<Log, Action> store({}, probe::reducer([](int) { return Effect::none(); }),
                                    schedulers);
    std::vector<Log> states;
    std::vector<bool> many;
    rx::DisposeBag bag;
    // `observable()` emits the current state on subscribe and then only changed states. `observe`
    // emits the projected value and likewise skips repeats.
    bag.add(store.observable().subscribe([&](const Log& log) { states.push_back(log); }));
    bag.add(store.observe([](const Log& log) { return log.values.size() > 1; })
                .subscribe([&](bool value) { many.push_back(value); }));

    store.send(Got{1});
    store.send(probe::Go{});  // changes nothing
    store.send(Got{2});
    store.send(Got{3});

    // There are four states rather than five, because the unchanged state after `Go` is not
    // emitted.
    EXPECT_EQ(states, (std::vector<Log>{{}, {{1}}, {{1, 2}}, {{1, 2, 3}}}));
    // `many` emits false on subscribe and true at the second value. The third value keeps it true
    // and is skipped.
    EXPECT_EQ(many, (std::vector<bool>{false, true}));
    EXPECT_EQ(store.state(), (Log{{1, 2, 3}}));
}

TEST_F(StoreTest, AnActionSentWhileReducingWaitsForTheCurrentReduction) {
    store::Store<Log, Action> store({}, probe::reducer([](int) { return Effect::none(); }),
                                    schedulers);
    std::vector<Log> seen;
    rx::DisposeBag bag;
    bag.add(store.observable().subscribe([&](const Log& log) {
        seen.push_back(log);
        // This send happens while `{1}` is being emitted. The expected order shows it is reduced
        // only after that delivery finishes.
        if (log.values == std::vector<int>{1}) store.send(Got{2});
    }));
    store.send(Got{1});
    EXPECT_EQ(seen, (std::vector<Log>{{}, {{1}}, {{1, 2}}}));
}

// Even an immediate `Effect::send` goes through the main scheduler, so the state stays empty until
// the clock advances, here by zero time.
TEST_F(StoreTest, ActionsFromEffectsArriveThroughTheMainScheduler) {
    store::Store<Log, Action> store({}, probe::reducer([](int n) { return Effect::send(Got{n}); }),
                                    schedulers);
    store.send(probe::Go{5});
    EXPECT_EQ(store.state(), Log{});
    scheduler->advanceBy(0ms);
    EXPECT_EQ(store.state(), (Log{{5}}));
}

TEST_F(StoreTest, DestroyingTheStoreEndsItsEffects) {
    int disposed = 0;
    {
        // `Go` merges a delayed `Got{1}` that counts its disposal with a `run` effect that sends
        // `Got{2}`.
        store::Store<Log, Action> store(
            {}, probe::reducer([&](int) {
                return Effect::merge(
                    {Effect::fromObservable(rx::Observable<Action>::just(Got{1})
                                                .delay(100ms, scheduler)
                                                .doOnDispose([&] { ++disposed; })),
                     Effect::run([](const store::Send<Action>& send) { send(Got{2}); })});
            }),
            schedulers);
        store.send(probe::Go{});
        EXPECT_EQ(store.effectsInFlight(), 1u);
    }
    // Leaving the scope destroyed the store, which disposed the delayed effect exactly once.
    EXPECT_EQ(disposed, 1);
    scheduler->advanceBy(1s);
    // Even after 1 s of virtual time, no delivery from the destroyed store is left queued.
    EXPECT_FALSE(scheduler->hasPendingWork());
}

// A small state with two plain fields and an alert, used by the binding and alert tests.
struct Form {
    std::string name;
    int count = 0;
    std::optional<store::AlertState<int>> alert;
    bool operator==(const Form&) const = default;
};

// Bindings are keyed by member pointer. `value` returns a pointer to the carried value for the
// bound member and null for any other member.
TEST(BindingTest, WritesOnlyItsFieldAndTellsWhichFieldItWrote) {
    Form form{"old", 1, std::nullopt};
    const auto rename = store::binding(&Form::name, "new");
    rename.apply(form);
    EXPECT_EQ(form, (Form{"new", 1, std::nullopt}));

    EXPECT_TRUE(rename.is(&Form::name));
    EXPECT_FALSE(rename.is(&Form::count));
    ASSERT_NE(rename.value(&Form::name), nullptr);
    EXPECT_EQ(*rename.value(&Form::name), "new");
    EXPECT_EQ(rename.value(&Form::count), nullptr);
}

// Equality needs both the same member and the same value; for example, a name binding of "3" is
// not equal to a count binding of 3.
TEST(BindingTest, EqualOnlyForTheSameFieldAndValue) {
    struct Case {
        store::BindingAction<Form> other;
        bool equal;
    };
    const auto base = store::binding(&Form::count, 3);
    for (const auto& c :
         {Case{store::binding(&Form::count, 3), true}, Case{store::binding(&Form::count, 4), false},
          Case{store::binding(&Form::name, "3"), false}}) {
        EXPECT_EQ(base == c.other, c.equal) << ::testing::PrintToString(c.other);
    }
}

// The feature reads `count` as already 9, proving that the wrapper writes the field first. A
// feature returning a default effect yields none.
TEST(BindingTest, BindingReducerWritesTheFieldBeforeTheFeatureSeesTheAction) {
    using FormAction = std::variant<store::BindingAction<Form>, probe::Stop>;
    std::optional<int> countSeenByFeature;
    auto reduce = store::withBindings<Form, FormAction>(
        [&](Form& form, const FormAction& action) -> store::Effect<FormAction> {
            if (const auto* b = store::caseOf<store::BindingAction<Form>>(action);
                b && b->is(&Form::count)) {
                countSeenByFeature = form.count;
            }
            return {};
        });
    Form form;
    EXPECT_TRUE(reduce(form, store::binding(&Form::count, 9)).isNone());
    EXPECT_EQ(form.count, 9);
    EXPECT_EQ(countSeenByFeature, 9);
}

// The alert wrapper clears the alert on any answer, dismissal or button, unless the feature sets a
// new alert while handling it. Other actions leave the alert as it is.
TEST(AlertTest, AnAnswerClearsTheAlertUnlessItsHandlingPresentedAnother) {
    using Answer = store::PresentationAction<int>;
    using FormAction = std::variant<Answer, probe::Stop>;
    const store::AlertState<int> confirm{
        "DELETE?", std::nullopt, {{"Delete", store::ButtonRole::Destructive, 1}}};
    const store::AlertState<int> failed{"ERROR", "disk full", {}};
    auto reduce = store::withAlert<FormAction>(
        &Form::alert, [&](Form& form, const FormAction& action) -> store::Effect<FormAction> {
            if (const auto* answer = store::caseOf<Answer>(action); answer && answer->action()) {
                ++form.count;
                // Button 2 plays a handling that fails and presents `failed`, which must survive
                // the wrapper's clearing.
                if (*answer->action() == 2) form.alert = failed;
            }
            return {};
        });

    struct Case {
        const char* name;
        FormAction action;
        std::optional<store::AlertState<int>> alertAfter;
        int countAfter;
    };
    for (const auto& c : {Case{"dismissed", Answer::dismissed(), std::nullopt, 0},
                          Case{"button", Answer::presented(1), std::nullopt, 1},
                          Case{"button that fails", Answer::presented(2), failed, 1},
                          Case{"other action", probe::Stop{}, confirm, 0}}) {
        SCOPED_TRACE(c.name);
        Form form{"", 0, confirm};
        reduce(form, c.action);
        EXPECT_EQ(form.alert, c.alertAfter);
        EXPECT_EQ(form.count, c.countAfter);
    }
}

}  // namespace
