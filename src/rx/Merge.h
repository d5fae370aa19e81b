// merge(): one stream of the events of several. Thread-safe; events from different sources are
// serialized.
#pragma once

#include <initializer_list>
#include <vector>

#include "rx/Observable.h"
#include "rx/detail/MergeState.h"

namespace rx {

// Every source is subscribed, in order, without waiting, even if an earlier one fails at once.
// Completes when all have completed; the first error is passed on and disposes the rest. An
// empty list completes at once.
template <class T>
Observable<T> merge(std::vector<Observable<T>> sources) {
    return Observable<T>::create([sources = std::move(sources)](Observer<T> o) {
        if (sources.empty()) {
            o.onCompleted();
            return Disposable();
        }
        auto state = std::make_shared<detail::MergeState<T>>(std::move(o), sources.size());
        for (const auto& source : sources) state->subscribe(source);
        return state->group().asDisposable();
    });
}

template <class T>
Observable<T> merge(std::initializer_list<Observable<T>> sources) {
    return merge(std::vector<Observable<T>>(sources));
}

}  // namespace rx
