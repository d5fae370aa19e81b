#include "rx/Disposable.h"

#include <atomic>

#include "rx/DisposeBag.h"

namespace rx {

struct Disposable::State {
    explicit State(std::function<void()> action) : action(std::move(action)) {}
    std::atomic<bool> disposed{false};
    // Only the thread that flips `disposed` touches it afterwards, so no lock is needed.
    std::function<void()> action;
};

Disposable::Disposable() = default;

Disposable::Disposable(std::function<void()> onDispose)
    : state_(std::make_shared<State>(std::move(onDispose))) {}

void Disposable::dispose() const {
    if (!state_ || state_->disposed.exchange(true)) return;
    // Moved out first so whatever the action captured is released once it has run.
    auto action = std::move(state_->action);
    state_->action = nullptr;
    if (action) action();
}

bool Disposable::isDisposed() const {
    return !state_ || state_->disposed.load();
}

void Disposable::disposed(DisposeBag& bag) const {
    bag.add(*this);
}

Disposable::Weak Disposable::weak() const {
    Weak weak;
    weak.state_ = state_;
    return weak;
}

Disposable Disposable::Weak::lock() const {
    Disposable strong;
    strong.state_ = state_.lock();
    return strong;
}

}  // namespace rx
