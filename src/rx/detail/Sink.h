// The per-subscription guard behind Observable::subscribe(): enforces the event grammar and ends
// the upstream subscription after a terminal event. Thread-safe.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

#include "rx/Disposable.h"
#include "rx/Observer.h"
#include "rx/SerialDisposable.h"

namespace rx::detail {

template <class T>
class Sink {
public:
    explicit Sink(Observer<T> observer) : observer_(std::move(observer)) {}

    void onNext(const T& value) {
        if (!stopped_.load(std::memory_order_acquire) && observer_.onNext) observer_.onNext(value);
    }
    void onError(const Error& error) {
        if (stopped_.exchange(true)) return;
        if (observer_.onError) observer_.onError(error);
        release();
    }
    void onCompleted() {
        if (stopped_.exchange(true)) return;
        if (observer_.onCompleted) observer_.onCompleted();
        release();
    }

    // The subscriber's handle; disposed on a terminal event so it reports isDisposed().
    void setHandle(Disposable::Weak handle) { handle_ = std::move(handle); }
    // Arrives after events may already have ended the subscription; then it is disposed at once.
    void setUpstream(Disposable upstream) {
        {
            std::lock_guard lock(mutex_);
            if (!released_) {
                upstream_ = std::move(upstream);
                return;
            }
        }
        upstream.dispose();
    }
    void dispose() {
        stopped_.store(true);
        release();
    }

private:
    void release() {
        Disposable upstream;
        {
            std::lock_guard lock(mutex_);
            if (released_) return;
            released_ = true;
            upstream = std::exchange(upstream_, Disposable());
        }
        upstream.dispose();
        handle_.lock().dispose();
    }

    // Kept until the sink dies: another thread may be inside one of these callbacks right now.
    const Observer<T> observer_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    bool released_ = false;
    Disposable upstream_;
    Disposable::Weak handle_;
};

// Puts the disposable made by `make` into `serial` unless `serial` received a newer one (or was
// disposed) while `make` ran; then the made one is disposed. Needed wherever the work started by
// `make` may itself replace the contents of `serial` before `make` returns.
template <class Make>
void assignLater(const SerialDisposable& serial, Make&& make) {
    SerialDisposable slot;
    serial.set(slot.asDisposable());
    slot.set(make());
}

}  // namespace rx::detail
