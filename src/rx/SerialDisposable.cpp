/*
 * Holds one replaceable Disposable behind a mutex. set() swaps in the new one and disposes the
 * old, and after dispose() has run, each later set() disposes its argument instead of storing it.
 * Both dispose outside the lock, so a disposal action may call back into this object.
 */
#include "rx/SerialDisposable.h"

#include <mutex>
#include <utility>

#include "rx/DisposeBag.h"

namespace rx {

struct SerialDisposable::State {
    std::mutex mutex;
    bool disposed = false;
    Disposable current;
};

SerialDisposable::SerialDisposable() : state_(std::make_shared<State>()) {}

void SerialDisposable::set(Disposable disposable) const {
    Disposable previous;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) {
            previous = std::move(disposable);
        } else {
            previous = std::exchange(state_->current, std::move(disposable));
        }
    }
    previous.dispose();
}

void SerialDisposable::dispose() const {
    Disposable current;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) return;
        state_->disposed = true;
        current = std::exchange(state_->current, Disposable());
    }
    current.dispose();
}

bool SerialDisposable::isDisposed() const {
    std::lock_guard lock(state_->mutex);
    return state_->disposed;
}

Disposable SerialDisposable::asDisposable() const {
    // The wrapper captures a copy that shares state_, so disposing the wrapper disposes this
    // serial and whatever it holds.
    return Disposable([holder = *this] { holder.dispose(); });
}

void SerialDisposable::disposed(DisposeBag& bag) const {
    bag.add(asDisposable());
}

}  // namespace rx
