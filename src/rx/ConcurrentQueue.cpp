/*
 * A reader-writer queue: sync() runs reads on the calling thread, several at once, while barriers
 * run one at a time on a dedicated worker with no reader active. Readers and barriers wait in one
 * FIFO line, and advance() admits readers from its front and hands the first barrier to the worker
 * once readers drain. A reader queued behind a barrier therefore waits for it. QueueScope marks
 * the thread as inside this queue, so a nested sync() runs directly.
 */
#include "rx/ConcurrentQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "rx/QueueLabel.h"

namespace rx {

struct ConcurrentQueue::State {
    // A reader waits in line until admitted; a barrier waits in line until the worker takes it.
    struct Entry {
        // Points at a flag on the waiting reader's stack; non-null marks a reader, null a barrier.
        bool* admitted = nullptr;
        std::function<void()> barrier;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> line;
    int activeReaders = 0;
    bool barrierRunning = false;
    std::function<void()> nextBarrier;
    bool closing = false;

    // Admits readers from the front of the line until a barrier is reached, and hands that
    // barrier to the worker once no reader is left. Called with `mutex` held.
    void advance() {
        bool progressed = false;
        // Example: line [R1, R2, B, R3]. R1 and R2 are admitted, B stops the loop while two
        // readers are active, and once both leave B goes to the worker; R3 waits until B is done.
        while (!line.empty() && !barrierRunning) {
            Entry& front = line.front();
            if (front.admitted) {
                *front.admitted = true;
                ++activeReaders;
            } else if (activeReaders == 0) {
                barrierRunning = true;
                nextBarrier = std::move(front.barrier);
            } else {
                break;
            }
            line.pop_front();
            progressed = true;
        }
        // One condition variable serves waiting readers and the worker, hence notify_all.
        if (progressed) changed.notify_all();
    }
};

ConcurrentQueue::ConcurrentQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    worker_ = std::thread([state = state_, label = label_, identity = this] {
        detail::QueueScope scope(identity, &label);
        std::unique_lock lock(state->mutex);
        for (;;) {
            // The worker exits only when closing, the line is empty and no barrier runs, so
            // barriers queued before destruction still run.
            state->changed.wait(lock, [&] {
                return state->nextBarrier ||
                       (state->closing && state->line.empty() && !state->barrierRunning);
            });
            if (!state->nextBarrier) return;
            auto barrier = std::move(state->nextBarrier);
            state->nextBarrier = nullptr;
            // The barrier runs unlocked so callers can queue meanwhile; barrierRunning keeps
            // readers from being admitted.
            lock.unlock();
            barrier();
            // Destroys the captured objects before relocking, so their destructors run outside the
            // lock.
            barrier = nullptr;
            lock.lock();
            state->barrierRunning = false;
            state->advance();
            state->changed.notify_all();
        }
    });
}

ConcurrentQueue::~ConcurrentQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->changed.notify_all();
    // If the queue is destroyed from a barrier on the worker, the thread cannot join itself;
    // detached, it finishes with its own copy of the state.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void ConcurrentQueue::sync(std::function<void()> read) const {
    // Already inside this queue: waiting in line could block behind the caller itself, so the read
    // runs inline.
    if (isCurrent()) {
        read();
        return;
    }
    bool admitted = false;
    {
        std::unique_lock lock(state_->mutex);
        state_->line.push_back({&admitted, nullptr});
        state_->advance();
        state_->changed.wait(lock, [&] { return admitted; });
    }
    // The destructor frees the reader slot even if read throws, so a waiting barrier can proceed.
    struct Leave {
        State& state;
        ~Leave() {
            std::lock_guard lock(state.mutex);
            --state.activeReaders;
            state.advance();
        }
    } leave{*state_};
    detail::QueueScope scope(this, &label_);
    read();
}

void ConcurrentQueue::asyncBarrier(std::function<void()> write) {
    std::lock_guard lock(state_->mutex);
    state_->line.push_back({nullptr, std::move(write)});
    state_->advance();
}

void ConcurrentQueue::syncBarrier(std::function<void()> write) {
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference holds because finished.get() blocks until the barrier has run; an
    // exception from write is rethrown there to the caller.
    asyncBarrier([&write, &done] {
        try {
            write();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

bool ConcurrentQueue::isCurrent() const {
    return detail::currentQueue() == this;
}

}  // namespace rx
