/*
 * Tracks, per thread, which queue and label the running code belongs to through thread-locals that
 * QueueScope sets and restores, plus one process-wide main-thread id.
 */
#include "rx/QueueLabel.h"

#include <atomic>

namespace rx {
namespace {

thread_local const void* tlsQueue = nullptr;
thread_local const std::string* tlsLabel = nullptr;
std::atomic<std::thread::id> mainThread{};

}  // namespace

std::string currentQueueLabel() {
    if (tlsLabel) return *tlsLabel;
    // A queue label wins over "main". A default-constructed id, before setMainThread, matches no
    // running thread.
    if (std::this_thread::get_id() == mainThread.load()) return "main";
    return {};
}

namespace detail {

QueueScope::QueueScope(const void* queue, const std::string* label)
    : previousQueue_(tlsQueue), previousLabel_(tlsLabel) {
    tlsQueue = queue;
    tlsLabel = label;
}

QueueScope::~QueueScope() {
    tlsQueue = previousQueue_;
    tlsLabel = previousLabel_;
}

const void* currentQueue() {
    return tlsQueue;
}

void setMainThread(std::thread::id id) {
    mainThread.store(id);
}

}  // namespace detail
}  // namespace rx
