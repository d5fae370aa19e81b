// A named reader/writer queue, like a concurrent dispatch queue with barrier items.
// Thread-safe: reads run on the caller's thread, together; a barrier write runs alone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "rx/QueueLabel.h"

namespace rx {

// sync() reads wait only for earlier barriers and then run concurrently with each other;
// asyncBarrier() writes run on the queue's worker after every earlier item and before every later
// one. Destroying the queue finishes the barriers already submitted.
class ConcurrentQueue {
public:
    explicit ConcurrentQueue(std::string label);
    ~ConcurrentQueue();
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    const std::string& label() const { return label_; }
    // Waits for earlier barriers, then runs `read` on the calling thread. Called from inside this
    // queue's own work it runs inline.
    void sync(std::function<void()> read) const;
    void asyncBarrier(std::function<void()> write);
    // asyncBarrier() that waits until the write has run.
    void syncBarrier(std::function<void()> write);
    bool isCurrent() const;

private:
    struct State;
    const std::string label_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace rx
