// A group of disposables disposed together; a disposable added after the group was disposed is
// disposed at once. Thread-safe; copies share the group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rx/Disposable.h"

namespace rx {

class CompositeDisposable {
public:
    using Key = std::uint64_t;

    CompositeDisposable();

    void add(Disposable disposable) const;
    // Like add(), but returns a key so the member can be taken out again once it is finished.
    Key insert(Disposable disposable) const;
    // Disposes and removes the member with this key, if it is still there.
    void erase(Key key) const;
    void dispose() const;
    bool isDisposed() const;
    std::size_t count() const;

    Disposable asDisposable() const;
    void disposed(DisposeBag& bag) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace rx
