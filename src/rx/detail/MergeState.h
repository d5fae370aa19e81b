// Joins several sources into one observer: events are serialized and completion comes once every
// counted source has completed. The first error wins; it either disposes the rest at once or,
// with ErrorMode::afterAll, is held until every other source has ended too. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "rx/CompositeDisposable.h"
#include "rx/Observable.h"
#include "rx/SerialDisposable.h"

namespace rx::detail {

enum class ErrorMode { immediate, afterAll };

template <class T>
class MergeState : public std::enable_shared_from_this<MergeState<T>> {
public:
    MergeState(Observer<T> downstream, std::size_t sources,
               ErrorMode errorMode = ErrorMode::immediate)
        : downstream_(std::move(downstream)), errorMode_(errorMode), active_(sources) {}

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
        if (errorMode_ == ErrorMode::afterAll) {
            std::lock_guard lock(gate_);
            if (!firstError_) firstError_ = error;
            endOne();
            return;
        }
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
        endOne();
    }

    const CompositeDisposable& group() const { return group_; }

private:
    // Called with gate_ held.
    void endOne() {
        if (done_ || --active_ > 0) return;
        done_ = true;
        if (firstError_) {
            downstream_.onError(firstError_);
        } else {
            downstream_.onCompleted();
        }
    }

    // Held while calling downstream; recursive so a downstream observer may feed a source again.
    std::recursive_mutex gate_;
    const Observer<T> downstream_;
    const ErrorMode errorMode_;
    CompositeDisposable group_;
    Error firstError_;
    std::size_t active_;
    bool done_ = false;
};

}  // namespace rx::detail
