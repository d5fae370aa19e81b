// Cold, type-erased event streams: an Observable is a copyable recipe run anew per subscription.
// Threading: events come on the source's thread, one at a time; subscribe/dispose on any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "rx/CompositeDisposable.h"
#include "rx/Disposable.h"
#include "rx/DisposeBag.h"
#include "rx/Observer.h"
#include "rx/Scheduler.h"
#include "rx/SerialDisposable.h"

namespace rx {

template <class T>
class Observable;
template <class T>
class Single;
template <class T>
class Driver;
class Completable;

namespace detail {

template <class O>
struct ObservableElement;
template <class T>
struct ObservableElement<Observable<T>> {
    using type = T;
};

template <class F, class... Args>
using Result = std::decay_t<std::invoke_result_t<F&, const Args&...>>;
template <class F, class T>
using InnerElement = typename ObservableElement<Result<F, T>>::type;

}  // namespace detail

// Every subscription runs the recipe anew; share(), shareReplay() and the subjects make streams
// hot. An observer gets nothing after onError/onCompleted; operators that join sources (merge,
// combineLatest, flatMap) serialize their events.
template <class T>
class Observable {
public:
    using Element = T;
    using Subscribe = std::function<Disposable(Observer<T>)>;

    // Emits nothing, like never().
    Observable() = default;

    // `subscribe` runs once per subscriber and returns what ends that subscription. An exception
    // it throws reaches the subscriber as onError.
    static Observable create(Subscribe subscribe);
    static Observable just(T value);
    static Observable empty();
    static Observable never();
    static Observable error(Error error);
    static Observable from(std::vector<T> values);
    static Observable deferred(std::function<Observable<T>()> factory);

    // The subscription ends by itself after a terminal event; the handle ends it earlier.
    Disposable subscribe(Observer<T> observer) const;
    Disposable subscribe(std::function<void(const T&)> onNext,
                         std::function<void(Error)> onError = {},
                         std::function<void()> onCompleted = {}) const;

    // An exception thrown by `f` (here and in every selector below) becomes onError.
    template <class F>
    auto map(F f) const -> Observable<detail::Result<F, T>>;
    Observable filter(std::function<bool(const T&)> predicate) const;
    Observable distinctUntilChanged() const;
    Observable distinctUntilChanged(std::function<bool(const T&, const T&)> equal) const;
    // F: const T& -> Observable<U>. Every inner stream is merged into the result.
    template <class F>
    auto flatMap(F f) const -> Observable<detail::InnerElement<F, T>>;
    // F: const T& -> Observable<U>. Each value disposes the previous inner stream first.
    template <class F>
    auto flatMapLatest(F f) const -> Observable<detail::InnerElement<F, T>>;
    Observable startWith(T value) const;
    // Completes after `count` values and disposes the source.
    Observable take(std::size_t count) const;
    Observable skip(std::size_t count) const;
    Observable<Unit> asUnit() const;
    Observable ignoreElements() const;

    // Subscribes to the source at most `maxAttempts` times in all (at least once) and passes on
    // the last error.
    Observable retry(std::size_t maxAttempts) const;
    // On error: emits `value`, then completes.
    Observable catchAndReturn(T value) const;
    Observable catchError(std::function<Observable<T>(Error)> handler) const;

    Observable doOnNext(std::function<void(const T&)> f) const;
    Observable doOnError(std::function<void(Error)> f) const;
    Observable doOnCompleted(std::function<void()> f) const;
    Observable doOnSubscribe(std::function<void()> f) const;
    // Runs once when the subscription ends, whether disposed or finished.
    Observable doOnDispose(std::function<void()> f) const;

    // One source subscription for all current subscribers, started by the first and disposed
    // when the last leaves; a later subscriber starts it again.
    Observable share() const;
    // share() that also replays the last `bufferSize` values to a subscriber joining while
    // connected. The buffer belongs to the connection: it is cleared when the connection ends.
    Observable shareReplay(std::size_t bufferSize = 1) const;

    // Emits a value once `dueTime` passed without a newer one; completion flushes it at once.
    Observable debounce(Scheduler::Duration dueTime, SchedulerPtr scheduler) const;
    // Passes a value at once, then at most one per `interval`: the latest of those that came
    // meanwhile, at the interval's end. Completion flushes the one waiting; errors drop it.
    Observable throttleLatest(Scheduler::Duration interval, SchedulerPtr scheduler) const;
    // Shifts values and completion by `dueTime`, keeping their order; errors pass at once.
    Observable delay(Scheduler::Duration dueTime, SchedulerPtr scheduler) const;
    Observable delaySubscription(Scheduler::Duration dueTime, SchedulerPtr scheduler) const;
    // Fails with TimeoutError when `dueTime` passes after subscribing or after a value without
    // another event.
    Observable timeout(Scheduler::Duration dueTime, SchedulerPtr scheduler) const;
    // Delivers every event through `scheduler`, one at a time, in order.
    Observable observeOn(SchedulerPtr scheduler) const;
    // Subscribes to the source from work run on `scheduler`.
    Observable subscribeOn(SchedulerPtr scheduler) const;

    // The first value, then success; fails with NoElementsError when the source completes empty.
    Single<T> asSingle() const;
    Completable asCompletable() const;
    // observeOn(mainScheduler()) + catchAndReturn(onErrorJustReturn) + shareReplay(1).
    Driver<T> asDriver(T onErrorJustReturn) const;

private:
    explicit Observable(std::shared_ptr<const Subscribe> subscribe)
        : subscribe_(std::move(subscribe)) {}

    std::shared_ptr<const Subscribe> subscribe_;
};

}  // namespace rx

#include "rx/detail/Sink.h"
// Operator definitions; each needs the class above to be complete.
#include "rx/detail/ErrorOperators.h"
#include "rx/detail/FlatMapOperators.h"
#include "rx/detail/ShareOperators.h"
#include "rx/detail/SourceOperators.h"
#include "rx/detail/ThreadOperators.h"
#include "rx/detail/TimeOperators.h"
#include "rx/detail/TransformOperators.h"
// Free functions and the other kinds of stream.
#include "rx/CombineLatest.h"
#include "rx/Completable.h"
#include "rx/Driver.h"
#include "rx/Merge.h"
#include "rx/Single.h"
#include "rx/Timer.h"
