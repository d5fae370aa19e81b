// The store of one feature: holds its state, runs its reducer for each action and starts the
// effects the reducer returns. Main thread only: send() and the state stream belong to the thread
// of the store's main scheduler; effects work elsewhere and send back through that scheduler.
// An effect that fails just ends: features turn failures into actions (fromObservable's onError).
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

#include "rx/BehaviorSubject.h"
#include "rx/Observable.h"
#include "store/Reducer.h"
#include "store/detail/StoreCore.h"

namespace store {

template <class State, class Action>
class Store {
public:
    Store(State initial, Reducer<State, Action> reducer,
          Schedulers schedulers = Schedulers::standard())
        : core_(std::make_shared<Core>(initial, std::move(reducer), std::move(schedulers))),
          subject_(std::move(initial)) {
        core_->onEffectAction = [this](const Action& action) { send(action); };
    }
    // Cancels every effect still running; none of them sends anything afterwards.
    ~Store() {
        core_->onEffectAction = nullptr;
        core_->stopEffects();
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reduces at once. An action sent while another is being reduced (from a state observer or a
    // synchronous effect) waits for it to finish, so reductions never nest.
    void send(const Action& action) {
        pending_.push_back(action);
        if (sending_) return;
        sending_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{sending_};
        while (!pending_.empty()) {
            Action next = std::move(pending_.front());
            pending_.pop_front();
            core_->reduce(next);
            if (!(core_->state == subject_.value())) subject_.onNext(core_->state);
        }
    }

    const State& state() const { return core_->state; }

    // The current state at once, then each state that differs from the one before.
    rx::Observable<State> observable() const { return subject_.asObservable(); }

    // One part of the state, e.g. observe(&State::results) or a lambda, without repeats.
    template <class F>
    auto observe(F selector) const
        -> rx::Observable<std::decay_t<std::invoke_result_t<F&, const State&>>> {
        return observable()
            .map([selector = std::move(selector)](const State& state) {
                return std::invoke(selector, state);
            })
            .distinctUntilChanged();
    }

    std::size_t effectsInFlight() const { return core_->effectsInFlight(); }

private:
    using Core = detail::StoreCore<State, Action>;

    std::shared_ptr<Core> core_;
    rx::BehaviorSubject<State> subject_;
    std::deque<Action> pending_;
    bool sending_ = false;
};

}  // namespace store
