// Waits for a callback that arrives on another thread, without a clock rule of its own.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace lumora::test {

template <class T>
class Arrival {
public:
    // Hand this to the code under test; only the first value counts.
    std::function<void(T)> callback() {
        return [state = state_](T value) {
            std::call_once(state->once, [&] { state->promise.set_value(std::move(value)); });
        };
    }
    std::optional<T> wait(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        auto future = state_->promise.get_future();
        if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        return future.get();
    }

private:
    struct State {
        std::promise<T> promise;
        std::once_flag once;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace lumora::test
