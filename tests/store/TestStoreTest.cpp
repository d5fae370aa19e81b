// The test store must fail a test for every step it was not told about.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Probe.h"
#include "store/TestStore.h"

namespace {

using namespace std::chrono_literals;
using probe::Action;
using probe::Effect;
using probe::Got;
using probe::Log;
using Script = std::function<void(store::TestStore<Log, Action>&)>;

// Go{n}: n == 0 sends Got{1} at once; n == 1 runs under the work id until 1 s later; n == 2
// fails; n == 3 sends Got{1} and Got{2}.
store::TestStore<Log, Action> makeStore() {
    // The test store advances this scheduler, so the 1 s delay of `Go{1}` completes only through
    // `advance`.
    auto scheduler = std::make_shared<rx::VirtualTimeScheduler>();
    return store::TestStore<Log, Action>(
        {}, probe::reducer([scheduler](int n) -> Effect {
            switch (n) {
                case 0:
                    return Effect::send(Got{1});
                case 1:
                    return Effect::fromObservable(
                               rx::Observable<Action>::just(Got{9}).delay(1s, scheduler))
                        .cancellable(probe::Id::work);
                case 2:
                    return Effect::fromObservable(rx::Observable<Action>::error(
                        std::make_exception_ptr(std::runtime_error("disk full"))));
                default:
                    return Effect::merge({Effect::send(Got{1}), Effect::send(Got{2})});
            }
        }),
        scheduler);
}

// Runs `script` on a fresh store, destruction included, and returns the failure messages.
std::vector<std::string> failuresOf(const Script& script) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The store is made and destroyed inside the reporter's scope, so failures raised at
        // destruction, such as effects still in flight, are also captured.
        auto store = makeStore();
        script(store);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        messages.push_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

// Every sent and received action is stated with its state change, and the 1 s advance lets the
// `work` effect finish, so nothing is left open at destruction.
TEST(TestStoreTest, ACompleteScriptPasses) {
    const auto failures = failuresOf([](auto& store) {
        store.send(probe::Go{3});
        store.receive(Got{1}, [](Log& l) { l.values = {1}; });
        // `receive` also accepts a predicate instead of an exact action.
        store.receive([](const Action& a) { return a == Action{Got{2}}; },
                      [](Log& l) {
                          l.values = {1, 2};
                      });
        store.send(probe::Go{1});
        store.advance(1s);
        store.receive(Got{9}, [](Log& l) { l.values = {1, 2, 9}; });
    });
    // The streamed message is evaluated only on failure, so `front()` is never called on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
}

// Each script gets exactly one step wrong and must produce exactly one failure whose message
// contains the given text.
TEST(TestStoreTest, EachUnstatedStepFailsTheTest) {
    struct Case {
        const char* name;
        Script script;
        std::string message;
    };
    const std::vector<Case> cases{
        {"wrong state after send", [](auto& s) { s.send(Got{1}, [](Log& l) { l.values = {2}; }); },
         "differs from the expected state"},
        {"state change not stated", [](auto& s) { s.send(Got{1}); },
         "differs from the expected state"},
        {"other action received",
         [](auto& s) {
             s.send(probe::Go{0});
             // `Got{2}` is expected but `Got{1}` arrives; this fails even though the stated state
             // matches what `Got{1}` produces.
             s.receive(Got{2}, [](Log& l) { l.values = {1}; });
         },
         "with value got 1); expected"},
        {"nothing received", [](auto& s) { s.receive(Got{1}); }, "No action was received"},
        {"received action left unstated", [](auto& s) { s.send(probe::Go{0}); },
         "were not asserted:\n  ('probe::Got"},
        {"send before stating a received action",
         [](auto& s) {
             s.send(probe::Go{0});
             // `advance()` with no duration delivers the queued `Got{1}`. The next `send` then
             // fails because that action was never asserted.
             s.advance();
             s.send(probe::Stop{});
         },
         "Must handle 1 received action(s)"},
        {"effect still running", [](auto& s) { s.send(probe::Go{1}); },
         "1 effect(s) still in flight\n  probe::Id(0)"},
        {"effect failed", [](auto& s) { s.send(probe::Go{2}); }, "disk full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failures = failuresOf(c.script);
        // Exactly one failure is required, so a wrong step must not also cause more failures
        // later, for example at destruction.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures.front().find(c.message), std::string::npos) << failures.front();
    }
}

// `skipReceivedActions` accepts the two queued `Got`s, whose values stay in the state, as the next
// send shows. `skipInFlightEffects` accepts the unfinished `work` effect before destruction.
TEST(TestStoreTest, SkippingAcceptsWhatWasLeftOpen) {
    const auto failures = failuresOf([](auto& store) {
        store.send(probe::Go{3});
        store.advance();
        store.skipReceivedActions();
        store.send(Got{5}, [](Log& l) { l.values = {1, 2, 5}; });
        store.send(probe::Go{1});
        store.skipInFlightEffects();
    });
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
