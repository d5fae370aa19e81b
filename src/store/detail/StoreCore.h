// The part Store and TestStore share: state, reducer, and the effects it started.
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "rx/CompositeDisposable.h"
#include "store/Reducer.h"
#include "store/detail/EffectRuntime.h"

namespace store::detail {

template <class State, class Action>
class StoreCore : public std::enable_shared_from_this<StoreCore<State, Action>> {
public:
    StoreCore(State initial, Reducer<State, Action> reducer, Schedulers schedulers)
        : state(std::move(initial)),
          reducer_(std::move(reducer)),
          runtime_(std::make_shared<EffectRuntime>(std::move(schedulers.main),
                                                   std::move(schedulers.effects))) {}
    ~StoreCore() { stopEffects(); }
    StoreCore(const StoreCore&) = delete;
    StoreCore& operator=(const StoreCore&) = delete;

    // Runs the reducer and starts the effect it returned.
    void reduce(const Action& action) { start(reducer_(state, action)); }

    std::size_t effectsInFlight() const { return running_.count(); }
    const std::shared_ptr<EffectRuntime>& runtime() const { return runtime_; }

    // Disposes every running effect; later ones start in a fresh group.
    void stopEffects() {
        running_.dispose();
        running_ = rx::CompositeDisposable();
    }

    State state;
    // Where actions sent by effects go, on the main scheduler.
    std::function<void(const Action&)> onEffectAction;
    // An effect that ended with an error nobody turned into an action.
    std::function<void(rx::Error)> onEffectError;

private:
    struct Entry {
        bool finished = false;
        std::optional<rx::CompositeDisposable::Key> key;
    };

    void start(const Effect<Action>& effect) {
        if (effect.isNone()) return;
        auto weak = this->weak_from_this();
        auto entry = std::make_shared<Entry>();
        auto group = running_;
        auto finish = [entry, group] {
            entry->finished = true;
            if (entry->key) group.erase(*entry->key);
        };
        rx::Disposable subscription = effect.stream(runtime_).subscribe(
            [weak](const Action& action) {
                if (auto self = weak.lock(); self && self->onEffectAction) {
                    self->onEffectAction(action);
                }
            },
            [weak, finish](rx::Error error) {
                finish();
                if (auto self = weak.lock(); self && self->onEffectError)
                    self->onEffectError(error);
            },
            finish);
        if (!entry->finished) entry->key = group.insert(subscription);
    }

    Reducer<State, Action> reducer_;
    std::shared_ptr<EffectRuntime> runtime_;
    rx::CompositeDisposable running_;
};

}  // namespace store::detail
