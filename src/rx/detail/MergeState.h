// Joins several sources into one observer: events are serialized, the first error wins and
// disposes the rest, and completion comes once every counted source has completed. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "rx/CompositeDisposable.h"
#include "rx/Observable.h"
#include "rx/SerialDisposable.h"

namespace rx::detail {

template <class T>
class MergeState : public std::enable_shared_from_this<MergeState<T>> {
public:
    MergeState(Observer<T> downstream, std::size_t sources)
        : downstream_(std::move(downstream)), active_(sources) {}

    // Counts one more source that must complete before the result does.
    void expectSource() {
        std::lock_guard lock(gate_);
        ++active_;
    }

    // Subscribes even after the result has ended; the subscription is then disposed at once.
    void subscribe(const Observable<T>& source) {
        SerialDisposable slot;
        auto key = group_.insert(slot.asDisposable());
        auto self = this->shared_from_this();
        slot.set(source.subscribe(Observer<T>{[self](const T& value) { self->next(value); },
                                              [self](Error error) { self->fail(error); },
                                              [self, key] {
                                                  self->group_.erase(key);
                                                  self->completeOne();
                                              }}));
    }

    void next(const T& value) {
        std::lock_guard lock(gate_);
        if (!done_) downstream_.onNext(value);
    }
    void fail(const Error& error) {
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            done_ = true;
            downstream_.onError(error);
        }
        group_.dispose();
    }
    void completeOne() {
        std::lock_guard lock(gate_);
        if (done_ || --active_ > 0) return;
        done_ = true;
        downstream_.onCompleted();
    }

    const CompositeDisposable& group() const { return group_; }

private:
    // Held while calling downstream; recursive so a downstream observer may feed a source again.
    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    CompositeDisposable group_;
    std::size_t active_;
    bool done_ = false;
};

}  // namespace rx::detail
