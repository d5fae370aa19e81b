// combineLatest(): the combination of the latest values of every source, on every change.
// Thread-safe; events from different sources are serialized.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// Shared state of one subscription: one optional slot and one completion flag per source, all
// guarded by gate_.
template <class R, class... Ts>
class CombineLatestState : public std::enable_shared_from_this<CombineLatestState<R, Ts...>> {
public:
    using Combine = std::function<R(const Ts&...)>;

    // Once done_ is set, no further event reaches downstream_.
    CombineLatestState(Observer<R> downstream, Combine combine)
        : downstream_(std::move(downstream)), combine_(std::move(combine)) {}

    template <std::size_t I>
    auto observer() {
        using V = std::tuple_element_t<I, std::tuple<Ts...>>;
        // shared_from_this needs the state already owned by a shared_ptr, as combineLatest's
        // make_shared does; each of the three callbacks holds a reference, so the state lives as
        // long as any source subscription.
        auto self = this->shared_from_this();
        return Observer<V>{[self](const V& value) { self->template next<I>(value); },
                           [self](Error error) { self->fail(error); },
                           [self] { self->template complete<I>(); }};
    }

private:
    template <std::size_t I, class V>
    void next(const V& value) {
        // recursive_mutex: if a downstream callback makes a source emit on the same thread, the
        // lock is re-entered instead of deadlocking.
        std::lock_guard lock(gate_);
        if (done_) return;
        std::get<I>(values_) = value;
        // Ready only once every slot holds a value. Example with two sources: A emits 1, nothing;
        // B emits x, combine(1, x); A emits 2, combine(2, x).
        bool ready = std::apply([](const auto&... v) { return (v.has_value() && ...); }, values_);
        if (!ready) return;
        std::optional<R> combined;
        // An exception from combine ends the result with that exception as its error.
        try {
            combined.emplace(
                std::apply([&](const auto&... v) { return combine_(*v...); }, values_));
        } catch (...) {
            done_ = true;
            downstream_.onError(std::current_exception());
            return;
        }
        // Emitted with the lock held, so downstream sees one value at a time across all sources.
        downstream_.onNext(*combined);
    }
    template <std::size_t I>
    void complete() {
        std::lock_guard lock(gate_);
        if (done_) return;
        completed_[I] = true;
        bool all = true;
        for (bool c : completed_) all = all && c;
        // A source that completes without a value can never fill the tuple, so the result
        // completes at once; otherwise it waits until every source has completed, emitting on the
        // others' values meanwhile.
        if (all || !std::get<I>(values_).has_value()) {
            done_ = true;
            downstream_.onCompleted();
        }
    }
    // The first error wins; later errors and completions are dropped by done_.
    void fail(const Error& error) {
        std::lock_guard lock(gate_);
        if (done_) return;
        done_ = true;
        downstream_.onError(error);
    }

    std::recursive_mutex gate_;
    const Observer<R> downstream_;
    const Combine combine_;
    std::tuple<std::optional<Ts>...> values_;
    std::array<bool, sizeof...(Ts)> completed_{};
    bool done_ = false;
};

template <class R, class... Ts, std::size_t... I>
Observable<R> combineLatest(std::function<R(const Ts&...)> combine,
                            std::tuple<Observable<Ts>...> sources, std::index_sequence<I...>) {
    // Each subscription to the result builds fresh state, so separate subscribers do not share
    // latest values.
    return Observable<R>::create(
        [combine = std::move(combine), sources = std::move(sources)](Observer<R> o) {
            auto state = std::make_shared<CombineLatestState<R, Ts...>>(std::move(o), combine);
            // Sources are subscribed in index order; one that emits during subscribe fills its
            // slot before later sources are subscribed.
            CompositeDisposable group;
            (group.add(std::get<I>(sources).subscribe(state->template observer<I>())), ...);
            // Ending the result ends this subscription, which disposes the group.
            return group.asDisposable();
        });
}

}  // namespace detail

// Emits once every source has a value. Completes when all sources have completed, or when one
// completes without ever having emitted; the first error is passed on.
template <class A, class B, class F>
auto combineLatest(Observable<A> a, Observable<B> b, F combine)
    -> Observable<detail::Result<F, A, B>> {
    using R = detail::Result<F, A, B>;
    // std::function with explicit argument types lets Ts be named directly; index_sequence_for
    // yields 0 and 1, picking each source's observer.
    return detail::combineLatest<R, A, B>(std::function<R(const A&, const B&)>(std::move(combine)),
                                          std::make_tuple(std::move(a), std::move(b)),
                                          std::index_sequence_for<A, B>{});
}

// Same as the two-source overload, with a third slot and index 2.
template <class A, class B, class C, class F>
auto combineLatest(Observable<A> a, Observable<B> b, Observable<C> c, F combine)
    -> Observable<detail::Result<F, A, B, C>> {
    using R = detail::Result<F, A, B, C>;
    return detail::combineLatest<R, A, B, C>(
        std::function<R(const A&, const B&, const C&)>(std::move(combine)),
        std::make_tuple(std::move(a), std::move(b), std::move(c)),
        std::index_sequence_for<A, B, C>{});
}

}  // namespace rx
