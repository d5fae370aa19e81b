/*
 * Carries a PathSource's reports from its own thread to the caller's queue. start() reads the
 * status once, then subscribes; each source change rereads current(), and deliver() posts the path
 * to the queue, where it is recorded as the latest and handed to the handler. Queued tasks and the
 * source callback hold State only weakly, so a task that runs after the monitor is gone does
 * nothing. The cancelled flag is checked both when posting and when the task runs, so updates
 * already queued never reach the handler after cancel().
 */
#include "kit/network/PathMonitor.h"

#include <mutex>
#include <utility>

namespace kit::network {

struct PathMonitor::State : std::enable_shared_from_this<State> {
    std::shared_ptr<PathSource> source;
    mutable std::mutex mutex;
    std::function<void(Path)> handler;
    rx::SchedulerPtr queue;
    bool started = false;
    bool cancelled = false;
    Path latest;
    bool haveLatest = false;

    // The handler is copied under the lock but called outside it, so it may call
    // setPathUpdateHandler or cancel without deadlocking. latest is set only here on the queue, so
    // currentPath() returns the same path the handler was given.
    void deliver(Path path) {
        rx::SchedulerPtr target;
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            target = queue;
        }
        target->schedule([weak = weak_from_this(), path] {
            const auto self = weak.lock();
            if (!self) return;
            std::function<void(Path)> handler;
            {
                std::lock_guard lock(self->mutex);
                if (self->cancelled) return;
                self->latest = path;
                self->haveLatest = true;
                handler = self->handler;
            }
            if (handler) handler(path);
        });
    }
};

PathMonitor::PathMonitor(std::shared_ptr<PathSource> source) : state_(std::make_shared<State>()) {
    state_->source = std::move(source);
}

PathMonitor::~PathMonitor() {
    cancel();
}

void PathMonitor::setPathUpdateHandler(std::function<void(Path)> handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

void PathMonitor::start(rx::SchedulerPtr queue) {
    {
        std::lock_guard lock(state_->mutex);
        // A null queue, a second start, or a start after cancel is ignored.
        if (state_->started || state_->cancelled || !queue) return;
        state_->started = true;
        state_->queue = std::move(queue);
    }
    // Read before subscribing, so that a change racing with start() is reported after the
    // first update rather than before it.
    state_->deliver(Path{state_->source->current()});
    state_->source->start([weak = std::weak_ptr<State>(state_)] {
        if (const auto self = weak.lock()) self->deliver(Path{self->source->current()});
    });
}

void PathMonitor::cancel() {
    bool wasStarted = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        wasStarted = state_->started;
    }
    // stop() is called outside the lock because it waits for onChange, and onChange runs
    // deliver(), which takes this mutex; holding it here would deadlock.
    if (wasStarted) state_->source->stop();
}

// Until the first update has run on the queue, this falls back to reading the source directly.
Path PathMonitor::currentPath() const {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->haveLatest) return state_->latest;
    }
    return Path{state_->source->current()};
}

}  // namespace kit::network
