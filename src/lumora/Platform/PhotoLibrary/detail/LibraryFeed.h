// One subscriber's end of the library's callbacks. The subscription owns the feed; the handlers
// the library keeps refer to it only weakly, so a handler that outlives the subscription holds
// nothing of the subscriber. Thread-safe: values are passed on one at a time.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "rx/Observer.h"

namespace photo_library_detail {

template <class T>
class LibraryFeed {
public:
    explicit LibraryFeed(rx::Observer<T> observer) : observer_(std::move(observer)) {}

    // For a handler the library calls on its own thread.
    static void send(const std::weak_ptr<LibraryFeed>& feed, const T& value) {
        if (auto target = feed.lock()) target->send(value);
    }

    void send(const T& value) {
        std::lock_guard lock(mutex_);
        if (observer_.onNext) observer_.onNext(value);
    }

    // Reads and sends under the lock the handlers send under: a handler's value can then only
    // follow this one, and if it is older, the change that made it so is announced again after.
    // (Read outside the lock, an older value could come last.)
    template <class Read>
    void sendRead(Read read) {
        std::lock_guard lock(mutex_);
        if (observer_.onNext) observer_.onNext(read());
    }

private:
    std::mutex mutex_;
    rx::Observer<T> observer_;
};

}  // namespace photo_library_detail
