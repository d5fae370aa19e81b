// A hand-driven source for tests that counts subscriptions and disposals, and whether what each
// subscription held was actually released, to prove teardown rather than trust it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "rx/Observable.h"

template <class T>
class ProbeSource {
public:
    // Each subscription stores its observer under a new id, and its disposable removes only that
    // id, so other subscriptions stay registered.
    rx::Observable<T> observable() const {
        return rx::Observable<T>::create([state = state_](rx::Observer<T> o) {
            std::uint64_t id;
            {
                std::lock_guard lock(state->mutex);
                id = state->nextId++;
                state->observers.emplace(id, o);
            }
            ++state->subscriptions;
            // The Resource is held only by the disposable's closure, so released goes up when that
            // closure is destroyed, whether or not dispose was called.
            auto resource = std::make_shared<Resource>(state);
            return rx::Disposable([state, id, resource] {
                ++state->disposals;
                std::lock_guard lock(state->mutex);
                state->observers.erase(id);
            });
        });
    }

    void emit(const T& value) const {
        for (const auto& o : observers()) o.onNext(value);
    }
    void complete() const {
        for (const auto& o : observers()) o.onCompleted();
    }
    void fail(rx::Error error) const {
        for (const auto& o : observers()) o.onError(error);
    }

    int subscriptions() const { return state_->subscriptions; }
    int disposals() const { return state_->disposals; }
    // Subscriptions whose disposable (and everything it captured) has been destroyed.
    int released() const { return state_->released; }
    // This compares only the subscription and dispose counts; it ignores released.
    bool active() const { return subscriptions() > disposals(); }

private:
    struct State {
        std::mutex mutex;
        // Ids only grow, so the map is in subscription order and emit reaches observers in the
        // order they subscribed.
        std::map<std::uint64_t, rx::Observer<T>> observers;
        std::uint64_t nextId = 0;
        std::atomic<int> subscriptions{0};
        std::atomic<int> disposals{0};
        std::atomic<int> released{0};
    };
    struct Resource {
        explicit Resource(std::shared_ptr<State> state) : state(std::move(state)) {}
        ~Resource() { ++state->released; }
        std::shared_ptr<State> state;
    };

    // The observers are copied under the lock and callbacks run on the copy without it. A callback
    // that disposes then cannot deadlock on this std::mutex, and one that subscribes changes
    // nothing being iterated, so new observers miss the current event.
    std::vector<rx::Observer<T>> observers() const {
        std::lock_guard lock(state_->mutex);
        std::vector<rx::Observer<T>> result;
        for (const auto& [id, o] : state_->observers) result.push_back(o);
        return result;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
