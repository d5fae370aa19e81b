// Runs single requests together and collects their values in request order.
// Thread-safe: the requests may answer on any threads.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "rx/CompositeDisposable.h"
#include "rx/Single.h"

namespace photo_library_detail {

// Succeeds once every request has, with the values in the order of `requests`; the first
// failure is passed on and ends the others. No requests succeed at once with an empty list.
template <class T>
rx::Single<std::vector<T>> whenAll(std::vector<rx::Single<T>> requests) {
    using Values = std::vector<T>;
    return rx::Single<Values>::create(
        [requests = std::move(requests)](std::function<void(Values)> onSuccess,
                                         std::function<void(rx::Error)> onError) {
            if (requests.empty()) {
                onSuccess({});
                return rx::Disposable();
            }
            struct State {
                std::mutex mutex;
                std::vector<std::optional<T>> values;
                std::size_t remaining = 0;
            };
            auto state = std::make_shared<State>();
            state->values.resize(requests.size());
            state->remaining = requests.size();
            rx::CompositeDisposable group;
            for (std::size_t i = 0; i < requests.size(); ++i) {
                group.add(requests[i].subscribe(
                    [state, i, onSuccess](const T& value) {
                        std::optional<Values> all;
                        {
                            std::lock_guard lock(state->mutex);
                            state->values[i] = value;
                            if (--state->remaining > 0) return;
                            all.emplace();
                            all->reserve(state->values.size());
                            for (auto& v : state->values) all->push_back(std::move(*v));
                        }
                        onSuccess(std::move(*all));
                    },
                    [onError, group](rx::Error error) {
                        onError(error);
                        group.dispose();
                    }));
            }
            return group.asDisposable();
        });
}

}  // namespace photo_library_detail
