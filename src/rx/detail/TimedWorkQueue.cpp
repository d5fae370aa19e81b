/*
 * Keeps pending work in a map keyed by due time and then push sequence, so the first entry is
 * always the earliest item and equal due times come out in push order. Every copy of the queue
 * shares one State behind a single mutex, and a condition variable wakes waitNext whenever a push
 * or close changes the map. push hands back a handle that holds only a weak reference to that
 * State. close empties the map, makes waitNext return false, and makes later pushes return an
 * empty handle.
 */
#include "rx/detail/TimedWorkQueue.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace rx::detail {

struct TimedWorkQueue::State {
    using Key = std::pair<TimePoint, std::uint64_t>;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, Work> items;
    // Breaks ties between equal due times: two pushes at the same due time get 0 and 1, so the
    // earlier push sorts first.
    std::uint64_t nextSeq = 0;
    bool closed = false;
};

TimedWorkQueue::TimedWorkQueue() : state_(std::make_shared<State>()) {}

Disposable TimedWorkQueue::push(TimePoint due, Work work) const {
    State::Key key;
    {
        std::lock_guard lock(state_->mutex);
        // The rejected work is destroyed when this call returns, because the map never takes it.
        if (state_->closed) return Disposable();
        key = {due, state_->nextSeq++};
        state_->items.emplace(key, std::move(work));
    }
    // A waiter may be sleeping until a later due time, so a new and earlier item must wake it to
    // re-read the head.
    state_->changed.notify_one();
    // Holding only a weak reference keeps the handle from extending the queue's life; disposing it
    // after the State is gone does nothing.
    return Disposable([weak = std::weak_ptr<State>(state_), key] {
        auto state = weak.lock();
        if (!state) return;
        Work removed;
        {
            std::lock_guard lock(state->mutex);
            auto it = state->items.find(key);
            // Already taken by waitNext or popDue, or dropped by close.
            if (it == state->items.end()) return;
            removed = std::move(it->second);
            state->items.erase(it);
        }
        // `removed` dies here, outside the lock: its captures may schedule more work.
    });
}

bool TimedWorkQueue::waitNext(Work& work) const {
    std::unique_lock lock(state_->mutex);
    for (;;) {
        if (state_->closed) return false;
        if (state_->items.empty()) {
            // The loop re-checks after every wake-up, so spurious wake-ups are harmless.
            state_->changed.wait(lock);
            continue;
        }
        auto head = state_->items.begin();
        TimePoint due = head->first.first;
        if (due <= Scheduler::Clock::now()) {
            work = std::move(head->second);
            state_->items.erase(head);
            // Another waiter may be able to take the next item.
            if (!state_->items.empty()) state_->changed.notify_one();
            return true;
        }
        // Returns early if a push or close notifies, and the loop then re-reads the head, which
        // may now be an earlier item.
        state_->changed.wait_until(lock, due);
    }
}

// Never blocks, so a caller can drain work up to a chosen time: with items due at 5 and 9 and a
// limit of 7, the first call returns the item due at 5 and the second returns false.
bool TimedWorkQueue::popDue(TimePoint limit, TimePoint& due, Work& work) const {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return false;
    auto head = state_->items.begin();
    if (head->first.first > limit) return false;
    due = head->first.first;
    work = std::move(head->second);
    state_->items.erase(head);
    return true;
}

std::optional<TimedWorkQueue::TimePoint> TimedWorkQueue::nextDue() const {
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) return std::nullopt;
    return state_->items.begin()->first.first;
}

void TimedWorkQueue::close() const {
    // The dropped work is destroyed at the end of this function, outside the lock, like `removed`
    // in push.
    std::map<State::Key, Work> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        dropped.swap(state_->items);
    }
    // Every blocked waitNext wakes up, sees closed and returns false.
    state_->changed.notify_all();
}

}  // namespace rx::detail
