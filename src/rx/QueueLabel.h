// Which queue is running the calling code: the label of a SerialQueue or ConcurrentQueue, "main"
// on the Qt main thread once the main-thread scheduler exists, "" anywhere else. Thread-safe.
#pragma once

#include <string>
#include <thread>

namespace rx {

std::string currentQueueLabel();

namespace detail {

// Marks the current thread as running on `queue` until destroyed; nests.
class QueueScope {
public:
    QueueScope(const void* queue, const std::string* label);
    ~QueueScope();
    QueueScope(const QueueScope&) = delete;
    QueueScope& operator=(const QueueScope&) = delete;

private:
    const void* previousQueue_;
    const std::string* previousLabel_;
};

// The queue the calling thread is working for, or nullptr.
const void* currentQueue();
void setMainThread(std::thread::id id);

}  // namespace detail
}  // namespace rx
