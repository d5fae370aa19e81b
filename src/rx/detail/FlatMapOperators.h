// Observable: flatMap and flatMapLatest.
#pragma once

#include <cstdint>
#include <mutex>

#include "rx/Observable.h"
#include "rx/detail/MergeState.h"

namespace rx {
namespace detail {

// Subscribes to every inner stream as soon as the outer stream emits, and merges their events into
// one MergeState.
template <class T, class U>
Observable<U> flatMap(Observable<T> source, std::function<Observable<U>(const T&)> selector) {
    return Observable<U>::create(
        [source = std::move(source), selector = std::move(selector)](Observer<U> o) {
            // The outer source counts as one source until it completes.
            auto state = std::make_shared<MergeState<U>>(std::move(o), 1);
            Disposable outer = source.subscribe(Observer<T>{
                [state, selector](const T& value) {
                    Observable<U> inner;
                    try {
                        // A throwing selector fails the whole stream, and its exception becomes
                        // the error.
                        inner = selector(value);
                    } catch (...) {
                        state->fail(std::current_exception());
                        return;
                    }
                    // The inner source is counted before it is subscribed, so the count already
                    // includes it if it finishes during subscribe.
                    state->expectSource();
                    state->subscribe(inner);
                },
                [state](Error e) { state->fail(e); }, [state] { state->completeOne(); }});
            // The outer subscription joins the state's group, so disposing the result also
            // disposes the outer stream.
            state->group().add(outer);
            return state->group().asDisposable();
        });
}

// Keeps only the newest inner stream. Every inner gets an id from latest_, and events from an
// older id are dropped under the lock. For example, after inner 1 is replaced by inner 2, a late
// value from inner 1 sees 1 ≠ 2 and is ignored.
template <class U>
class SwitchState : public std::enable_shared_from_this<SwitchState<U>> {
public:
    explicit SwitchState(Observer<U> downstream) : downstream_(std::move(downstream)) {}

    void next(const Observable<U>& source) {
        std::uint64_t id;
        {
            std::lock_guard lock(gate_);
            if (done_) return;
            id = ++latest_;
            // Marked active before subscribing, so if the outer stream completes meanwhile it
            // waits for this inner.
            innerActive_ = true;
        }
        auto self = this->shared_from_this();
        // Setting the new slot disposes the previous inner before the next one is subscribed.
        assignLater(inner_, [&] {
            return source.subscribe(Observer<U>{[self, id](const U& value) {
                                                    std::lock_guard lock(self->gate_);
                                                    if (!self->done_ && id == self->latest_)
                                                        self->downstream_.onNext(value);
                                                },
                                                [self, id](Error error) {
                                                    std::lock_guard lock(self->gate_);
                                                    // A stale inner's error is dropped, as are its
                                                    // values. failLocked also ignores errors once the
                                                    // stream is done.
                                                    if (id == self->latest_)
                                                        self->failLocked(error);
                                                },
                                                [self, id] {
                                                    std::lock_guard lock(self->gate_);
                                                    if (self->done_ || id != self->latest_) return;
                                                    self->innerActive_ = false;
                                                    // Completion needs both the outer stream and the
                                                    // newest inner to be finished. For example, if the
                                                    // outer completes while inner 2 is active,
                                                    // completion waits for inner 2's own completion.
                                                    if (self->outerDone_) self->completeLocked();
                                                }});
        });
    }
    void fail(const Error& error) {
        std::lock_guard lock(gate_);
        failLocked(error);
    }
    void outerCompleted() {
        std::lock_guard lock(gate_);
        if (done_) return;
        outerDone_ = true;
        // Completes at once only if no inner is running.
        if (!innerActive_) completeLocked();
    }

    const SerialDisposable& inner() const { return inner_; }

private:
    void failLocked(const Error& error) {
        if (done_) return;
        done_ = true;
        downstream_.onError(error);
    }
    void completeLocked() {
        done_ = true;
        downstream_.onCompleted();
    }

    // Recursive because downstream callbacks run while the lock is held. A downstream that pushes
    // back into this state on the same thread would otherwise deadlock.
    std::recursive_mutex gate_;
    const Observer<U> downstream_;
    SerialDisposable inner_;
    std::uint64_t latest_ = 0;
    bool innerActive_ = false;
    bool outerDone_ = false;
    bool done_ = false;
};

template <class T, class U>
Observable<U> flatMapLatest(Observable<T> source, std::function<Observable<U>(const T&)> selector) {
    return Observable<U>::create(
        [source = std::move(source), selector = std::move(selector)](Observer<U> o) {
            auto state = std::make_shared<SwitchState<U>>(std::move(o));
            CompositeDisposable group;
            // The inner slot and the outer subscription share one group, so a single dispose stops
            // both the outer stream and the current inner.
            group.add(state->inner().asDisposable());
            group.add(source.subscribe(Observer<T>{[state, selector](const T& value) {
                                                       Observable<U> inner;
                                                       try {
                                                           inner = selector(value);
                                                       } catch (...) {
                                                           state->fail(std::current_exception());
                                                           return;
                                                       }
                                                       state->next(inner);
                                                   },
                                                   [state](Error e) { state->fail(e); },
                                                   [state] { state->outerCompleted(); }}));
            return group.asDisposable();
        });
}

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::flatMap(F f) const -> Observable<detail::InnerElement<F, T>> {
    using U = detail::InnerElement<F, T>;
    // The callable is wrapped in a std::function that returns Observable<U>, where U is the
    // element type of the streams F returns.
    return detail::flatMap<T, U>(*this, std::function<Observable<U>(const T&)>(std::move(f)));
}

template <class T>
template <class F>
auto Observable<T>::flatMapLatest(F f) const -> Observable<detail::InnerElement<F, T>> {
    using U = detail::InnerElement<F, T>;
    return detail::flatMapLatest<T, U>(*this, std::function<Observable<U>(const T&)>(std::move(f)));
}

}  // namespace rx
