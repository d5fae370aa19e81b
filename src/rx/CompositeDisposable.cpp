/*
 * CompositeDisposable is a handle to a shared State holding a lock, a disposed flag and keyed
 * members. insert and erase add and remove members, dispose sets the flag once and disposes the
 * members it takes out, and asDisposable captures a copy of the handle, so the Disposable it
 * returns reaches the same group.
 */
#include "rx/CompositeDisposable.h"

#include <map>
#include <mutex>

#include "rx/DisposeBag.h"

namespace rx {

struct CompositeDisposable::State {
    std::mutex mutex;
    bool disposed = false;
    // Keys grow from 0 and are not reused, so erase with an old key cannot remove a newer member.
    Key nextKey = 0;
    std::map<Key, Disposable> members;
};

CompositeDisposable::CompositeDisposable() : state_(std::make_shared<State>()) {}

void CompositeDisposable::add(Disposable disposable) const {
    insert(std::move(disposable));
}

CompositeDisposable::Key CompositeDisposable::insert(Disposable disposable) const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->disposed) {
            Key key = state_->nextKey++;
            state_->members.emplace(key, std::move(disposable));
            return key;
        }
    }
    // The group is already disposed, so the newcomer is disposed at once outside the lock. Key(-1)
    // is the largest uint64, which erase finds only if the counter ever reached it.
    disposable.dispose();
    return Key(-1);
}

void CompositeDisposable::erase(Key key) const {
    Disposable member;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->members.find(key);
        if (it == state_->members.end()) return;
        member = std::move(it->second);
        state_->members.erase(it);
    }
    // Disposed after unlocking, for the same reason as in dispose().
    member.dispose();
}

void CompositeDisposable::dispose() const {
    std::map<Key, Disposable> members;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) return;
        state_->disposed = true;
        // swap takes every member out under the lock, so a later insert sees disposed and disposes
        // its own.
        members.swap(state_->members);
    }
    // Outside the lock: a member's disposal may reach back into this group.
    for (auto& [key, member] : members) member.dispose();
}

bool CompositeDisposable::isDisposed() const {
    std::lock_guard lock(state_->mutex);
    return state_->disposed;
}

std::size_t CompositeDisposable::count() const {
    std::lock_guard lock(state_->mutex);
    return state_->members.size();
}

Disposable CompositeDisposable::asDisposable() const {
    return Disposable([state = *this] { state.dispose(); });
}

void CompositeDisposable::disposed(DisposeBag& bag) const {
    bag.add(asDisposable());
}

}  // namespace rx
