// Owns subscriptions for the lifetime of its owner and disposes them all when destroyed.
// Thread-safe; add() may be called while another thread clears the bag.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "rx/Disposable.h"

namespace rx {

class DisposeBag {
public:
    DisposeBag() = default;
    ~DisposeBag();
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    DisposeBag(DisposeBag&& other) noexcept;
    // Disposes what this bag held, then takes over the other's contents.
    DisposeBag& operator=(DisposeBag&& other) noexcept;

    void add(Disposable disposable);
    // Disposes everything held so far; the bag stays usable.
    void clear();
    std::size_t size() const;

private:
    std::vector<Disposable> take();

    mutable std::mutex mutex_;
    std::vector<Disposable> items_;
    // Finished subscriptions are pruned when the bag grows past this, so a long-lived bag that
    // collects many short subscriptions stays small.
    std::size_t pruneAt_ = 64;
};

}  // namespace rx
