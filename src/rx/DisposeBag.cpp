/*
 * Keeps Disposables in a vector under a mutex; take() swaps the whole vector out under the lock,
 * and clear(), the destructor and move assignment all dispose through it, so no disposal action
 * runs while the lock is held.
 */
#include "rx/DisposeBag.h"

#include <algorithm>
#include <utility>

namespace rx {

DisposeBag::~DisposeBag() {
    clear();
}

DisposeBag::DisposeBag(DisposeBag&& other) noexcept : items_(other.take()) {}

DisposeBag& DisposeBag::operator=(DisposeBag&& other) noexcept {
    if (this != &other) {
        clear();
        auto items = other.take();
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    return *this;
}

void DisposeBag::add(Disposable disposable) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(disposable));
    // Example: at 64 items the vector is pruned; if 10 stay live, the next prune comes at 64 again
    // (the threshold never drops below 64), and if 50 stay live it comes at 100.
    if (items_.size() >= pruneAt_) {
        std::erase_if(items_, [](const Disposable& d) { return d.isDisposed(); });
        pruneAt_ = std::max<std::size_t>(64, items_.size() * 2);
    }
}

void DisposeBag::clear() {
    // Disposed outside the lock: a disposal may run code that adds to this bag again.
    for (const auto& d : take()) d.dispose();
}

std::size_t DisposeBag::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::vector<Disposable> DisposeBag::take() {
    std::lock_guard lock(mutex_);
    pruneAt_ = 64;
    return std::exchange(items_, {});
}

}  // namespace rx
