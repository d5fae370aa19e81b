// Test streams made from recorded messages on a VirtualTimeScheduler, which also record when
// they were subscribed to and disposed. Copies share the record. Use from the scheduler's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "rx/VirtualTimeScheduler.h"

namespace rx {

// Either kind is built only by VirtualTimeScheduler through the private factories. Both kinds
// record every subscription as a window in the shared State, which subscriptions() copies out
// under the mutex.
template <class T>
class TestableObservable {
public:
    using Element = T;

    Observable<T> asObservable() const { return observable_; }
    operator Observable<T>() const { return observable_; }

    std::vector<SubscriptionWindow> subscriptions() const {
        std::lock_guard lock(state_->mutex);
        return state_->windows;
    }

private:
    friend class VirtualTimeScheduler;

    // Shared by all copies of the wrapper, by its Observable and by any dispose callbacks. The
    // mutex guards windows, hotObservers and nextId; messages are not changed after construction.
    struct State {
        // Not owned: the scheduler owns the work that refers to this state.
        VirtualTimeScheduler* scheduler = nullptr;
        std::vector<Recorded<T>> messages;
        std::mutex mutex;
        std::vector<SubscriptionWindow> windows;
        std::map<std::uint64_t, Observer<T>> hotObservers;
        std::uint64_t nextId = 0;

        // Records the subscribe time with no end time and returns the window's index. The index
        // stays valid because windows are only appended.
        std::size_t open() {
            std::lock_guard lock(mutex);
            windows.push_back({scheduler->clockNow(), std::nullopt});
            return windows.size() - 1;
        }
        // Stamps the unsubscribe time on the window opened by this subscription, using the
        // scheduler's current virtual time.
        void close(std::size_t window) {
            std::lock_guard lock(mutex);
            windows[window].unsubscribed = scheduler->clockNow();
        }
    };

    // Replays one recorded message. A next message must carry a value, because it is dereferenced
    // without a check.
    static void deliver(const Observer<T>& o, const Recorded<T>& message) {
        switch (message.kind) {
            case EventKind::next:
                o.onNext(*message.value);
                break;
            case EventKind::error:
                o.onError(message.error);
                break;
            case EventKind::completed:
                o.onCompleted();
                break;
        }
    }

    static TestableObservable cold(VirtualTimeScheduler* scheduler,
                                   std::vector<Recorded<T>> messages) {
        auto state = std::make_shared<State>();
        state->scheduler = scheduler;
        state->messages = std::move(messages);
        return TestableObservable(state, Observable<T>::create([state](Observer<T> o) {
                                      auto window = state->open();
                                      CompositeDisposable pending;
                                      // Each subscription schedules every message relative to its
                                      // own subscribe time. For example, a message at 10ms
                                      // delivered to a subscription made at 200ms arrives at
                                      // 210ms.
                                      for (const auto& message : state->messages) {
                                          pending.add(state->scheduler->scheduleAfter(
                                              message.time, [o, message] { deliver(o, message); }));
                                      }
                                      // Disposing cancels the deliveries that have not run yet and
                                      // closes this subscription's window.
                                      return Disposable([state, window, pending] {
                                          pending.dispose();
                                          state->close(window);
                                      });
                                  }));
    }

    static TestableObservable hot(VirtualTimeScheduler* scheduler,
                                  std::vector<Recorded<T>> messages) {
        auto state = std::make_shared<State>();
        state->scheduler = scheduler;
        state->messages = std::move(messages);
        std::weak_ptr<State> weak = state;
        // Hot messages are scheduled once, at absolute times, when the stream is created. Each
        // item holds only a weak reference, so once every holder of the state is gone the item
        // does nothing.
        for (const auto& message : state->messages) {
            scheduler->scheduleAt(message.time, [weak, message] {
                auto strong = weak.lock();
                if (!strong) return;
                // Copies the current observers under the lock and delivers outside it, so an
                // observer that subscribes or disposes during delivery does not try to take the
                // non-recursive mutex again.
                std::vector<Observer<T>> targets;
                {
                    std::lock_guard lock(strong->mutex);
                    for (const auto& [id, o] : strong->hotObservers) targets.push_back(o);
                }
                for (const auto& o : targets) deliver(o, message);
            });
        }
        return TestableObservable(
            state, Observable<T>::create([state](Observer<T> o) {
                auto window = state->open();
                std::uint64_t id;
                {
                    std::lock_guard lock(state->mutex);
                    // Each subscription gets its own id, so subscribing the same observer twice
                    // gives two entries and each dispose erases only its own.
                    id = state->nextId++;
                    state->hotObservers.emplace(id, o);
                }
                // Holds the state weakly, so a subscription disposed after the state is gone is a
                // no-op.
                return Disposable([weak = std::weak_ptr<State>(state), window, id] {
                    auto strong = weak.lock();
                    if (!strong) return;
                    {
                        std::lock_guard lock(strong->mutex);
                        strong->hotObservers.erase(id);
                    }
                    strong->close(window);
                });
            }));
    }

    TestableObservable(std::shared_ptr<State> state, Observable<T> observable)
        : state_(std::move(state)), observable_(std::move(observable)) {}

    std::shared_ptr<State> state_;
    Observable<T> observable_;
};

template <class T>
TestableObservable<T> VirtualTimeScheduler::createColdObservable(
    std::vector<Recorded<T>> messages) {
    return TestableObservable<T>::cold(this, std::move(messages));
}

template <class T>
TestableObservable<T> VirtualTimeScheduler::createHotObservable(std::vector<Recorded<T>> messages) {
    return TestableObservable<T>::hot(this, std::move(messages));
}

}  // namespace rx
