// Holds one replaceable disposable: setting a new one disposes the previous one; once the holder
// is disposed, anything set is disposed at once. Thread-safe; copies share the holder.
#pragma once

#include <memory>

#include "rx/Disposable.h"

namespace rx {

class SerialDisposable {
public:
    SerialDisposable();

    void set(Disposable disposable) const;
    void dispose() const;
    bool isDisposed() const;

    Disposable asDisposable() const;
    void disposed(DisposeBag& bag) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace rx
