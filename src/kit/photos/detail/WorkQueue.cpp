#include "kit/photos/detail/WorkQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kit::photos::detail {

struct WorkQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;

    // The next task, or nothing once stopping with an empty queue.
    std::function<void()> next(bool wait) {
        std::unique_lock lock(mutex);
        if (wait) wake.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return nullptr;
        auto task = std::move(tasks.front());
        tasks.pop_front();
        return task;
    }
};

WorkQueue::WorkQueue() : state_(std::make_shared<State>()) {
    // The thread holds the state, not the queue: it may outlive the queue when a task drops the
    // last reference to the queue's owner.
    thread_ = std::thread([state = state_] {
        while (auto task = state->next(true)) {
            task();
        }
    });
}

WorkQueue::~WorkQueue() {
    stop();
}

void WorkQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void WorkQueue::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (!thread_.joinable()) return;
    if (isCurrent()) {
        // Tasks may point into the owner, which is being destroyed right now: run them before
        // it goes.
        while (auto task = state_->next(false)) task();
        thread_.detach();
    } else {
        thread_.join();
    }
}

}  // namespace kit::photos::detail
