// A handle that ends a subscription or cancels scheduled work.
// Thread-safe: dispose() may be called from any thread, any number of times; the action runs once.
#pragma once

#include <functional>
#include <memory>

namespace rx {

class DisposeBag;

// Copies share one state, so disposing any copy disposes all. Dropping a handle does not dispose:
// ownership of a subscription is expressed by keeping the handle in a DisposeBag.
class Disposable {
public:
    class Weak;

    // An empty handle: nothing to dispose, reports isDisposed().
    Disposable();
    explicit Disposable(std::function<void()> onDispose);

    void dispose() const;
    bool isDisposed() const;
    void disposed(DisposeBag& bag) const;

    Weak weak() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Refers to a Disposable without keeping its action alive.
class Disposable::Weak {
public:
    Disposable lock() const;

private:
    friend class Disposable;
    std::weak_ptr<State> state_;
};

}  // namespace rx
