// A named queue with one worker thread that runs work one item at a time, in order.
// Thread-safe; destroying the queue drops work that has not started and joins the worker.
#pragma once

#include <string>
#include <thread>

#include "rx/QueueLabel.h"
#include "rx/Scheduler.h"
#include "rx/detail/TimedWorkQueue.h"

namespace rx {

// Items run in order of due time and, for equal times, in the order they were scheduled.
class SerialQueue : public Scheduler {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    // Owns its worker thread, so it is neither copied nor moved.
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    // Runs `work` on the queue and waits for it; exceptions reach the caller. Called from the
    // queue itself it runs inline instead of deadlocking.
    void sync(std::function<void()> work);
    bool isCurrent() const;

    Clock::time_point now() const override;
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;

private:
    const std::string label_;
    detail::TimedWorkQueue queue_;
    std::thread worker_;
};

}  // namespace rx
