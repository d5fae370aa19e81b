// A store for tests that asserts exhaustively: every state change and every action an effect sends
// back must be stated by the test, and no effect may still be running at the end. Both schedulers
// are one virtual-time scheduler, so time moves only when the test says. Test thread only;
// failures are reported to GoogleTest at the caller's line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>

#include "rx/VirtualTimeScheduler.h"
#include "store/Reducer.h"
#include "store/detail/StoreCore.h"

namespace store {

template <class State, class Action>
class TestStore {
public:
    // Turns the state before a step into the state the test expects after it.
    using Update = std::function<void(State&)>;

    TestStore(State initial, Reducer<State, Action> reducer,
              std::shared_ptr<rx::VirtualTimeScheduler> scheduler =
                  std::make_shared<rx::VirtualTimeScheduler>(),
              std::source_location created = std::source_location::current())
        : scheduler_(std::move(scheduler)),
          core_(std::make_shared<Core>(initial, std::move(reducer),
                                       Schedulers{scheduler_, scheduler_})),
          expected_(std::move(initial)),
          created_(created) {
        // Effects' actions are reduced as they arrive, as a real store would; the test then
        // states them in order with receive().
        core_->onEffectAction = [this](const Action& action) {
            core_->reduce(action);
            received_.push_back({action, core_->state});
        };
        core_->onEffectError = [this](rx::Error error) {
            report(created_, "An effect failed and no action was made of it: " + describe(error));
        };
    }
    ~TestStore() {
        if (!finished_) finish(created_);
        core_->onEffectAction = nullptr;
        core_->onEffectError = nullptr;
        core_->stopEffects();
    }
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // Sends `action`; the state must then equal the last asserted state changed by `update`.
    void send(const Action& action, Update update = {},
              std::source_location where = std::source_location::current()) {
        if (!received_.empty()) {
            report(where, "Must handle " + std::to_string(received_.size()) +
                              " received action(s) before sending another; first: " +
                              ::testing::PrintToString(received_.front().action));
            skipReceivedActions();
        }
        core_->reduce(action);
        expectState(update, core_->state, "sending " + ::testing::PrintToString(action), where);
    }

    // Runs the work due now, then asserts that the next action an effect sent equals `action`
    // and that the state after it is the expected one.
    void receive(const Action& action, Update update = {},
                 std::source_location where = std::source_location::current()) {
        receiveNext([&](const Action& got) { return got == action; },
                    "expected " + ::testing::PrintToString(action), std::move(update), where);
    }

    // As above, for an action that `matches` accepts.
    template <class Predicate>
    requires std::is_invocable_r_v<bool, Predicate&, const Action&>
    void receive(Predicate matches, Update update = {},
                 std::source_location where = std::source_location::current()) {
        receiveNext(std::function<bool(const Action&)>(std::move(matches)),
                    "expected an action the predicate accepts", std::move(update), where);
    }

    // Moves virtual time forward, running everything that falls due; zero runs what is due now.
    void advance(rx::Scheduler::Duration by = rx::Scheduler::Duration::zero()) {
        scheduler_->advanceBy(by);
    }

    // Fails for actions received but not asserted and for effects still running, then cancels
    // those effects. Runs at destruction unless called before.
    void finish(std::source_location where = std::source_location::current()) {
        finished_ = true;
        advance();
        if (!received_.empty()) {
            std::string message =
                std::to_string(received_.size()) + " received action(s) were not asserted:";
            for (const auto& step : received_) {
                message += "\n  " + ::testing::PrintToString(step.action);
            }
            report(where, message);
            received_.clear();
        }
        if (const auto running = core_->effectsInFlight(); running > 0) {
            std::string message = std::to_string(running) + " effect(s) still in flight";
            for (const auto& id : core_->runtime()->describeRunning()) message += "\n  " + id;
            report(where, message);
        }
        core_->stopEffects();
    }

    // For tests that stop caring about a long-running effect: ends every effect in flight.
    void skipInFlightEffects() { core_->stopEffects(); }
    // Accepts the received actions without asserting them; the state moves on to the latest.
    void skipReceivedActions() {
        if (received_.empty()) return;
        expected_ = received_.back().state;
        received_.clear();
    }

    const State& state() const { return core_->state; }
    const std::shared_ptr<rx::VirtualTimeScheduler>& scheduler() const { return scheduler_; }
    std::size_t effectsInFlight() const { return core_->effectsInFlight(); }

private:
    using Core = detail::StoreCore<State, Action>;

    struct Step {
        Action action;
        State state;
    };

    void receiveNext(const std::function<bool(const Action&)>& matches, const std::string& wanted,
                     Update update, const std::source_location& where) {
        advance();
        if (received_.empty()) {
            report(where, "No action was received; " + wanted);
            return;
        }
        Step step = std::move(received_.front());
        received_.pop_front();
        if (!matches(step.action)) {
            report(where, "Received " + ::testing::PrintToString(step.action) + "; " + wanted);
        }
        expectState(update, step.state, "receiving " + ::testing::PrintToString(step.action),
                    where);
    }

    void expectState(const Update& update, const State& actual, const std::string& step,
                     const std::source_location& where) {
        State expected = expected_;
        if (update) update(expected);
        if (!(expected == actual)) {
            report(where, "State after " + step + " differs from the expected state.\n" +
                              "Expected: " + ::testing::PrintToString(expected) + "\n" +
                              "  Actual: " + ::testing::PrintToString(actual));
        }
        // Later steps are judged against what really happened, so one fault reports once.
        expected_ = actual;
    }

    static void report(const std::source_location& where, const std::string& message) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
    }

    static std::string describe(const rx::Error& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "an exception of unknown type";
        }
    }

    std::shared_ptr<rx::VirtualTimeScheduler> scheduler_;
    std::shared_ptr<Core> core_;
    State expected_;
    std::deque<Step> received_;
    std::source_location created_;
    bool finished_ = false;
};

}  // namespace store
