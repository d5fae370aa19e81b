// The shared state behind every subject and relay: observers plus a replay buffer.
// Thread-safe; emission runs on the caller's thread and is serialized across threads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rx/Disposable.h"
#include "rx/Observer.h"

namespace rx::detail {

// Because emission is serialized, an observer must not block waiting for another thread that
// emits into, or subscribes to, the same subject.
template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    // `replayAfterEnd`: whether a subscriber arriving after the terminal event still gets the
    // buffered values (ReplaySubject) or only the terminal event (BehaviorSubject).
    SubjectCore(std::size_t capacity, bool replayAfterEnd)
        : capacity_(capacity), replayAfterEnd_(replayAfterEnd) {}

    void onNext(const T& value) {
        std::lock_guard emitting(gate_);
        std::vector<Target> targets;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            if (capacity_ > 0) {
                buffer_.push_back(value);
                if (buffer_.size() > capacity_) buffer_.pop_front();
            }
            targets = targetsLocked();
        }
        for (const auto& target : targets) {
            if (target->onNext) target->onNext(value);
        }
    }

    // No error: completion.
    void end(std::optional<Error> error) {
        std::lock_guard emitting(gate_);
        std::vector<Target> targets;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
            error_ = error;
            targets = targetsLocked();
            observers_.clear();
        }
        for (const auto& target : targets) deliverEnd(*target, error);
    }

    Disposable subscribe(Observer<T> observer) {
        auto target = std::make_shared<const Observer<T>>(std::move(observer));
        std::lock_guard emitting(gate_);
        std::vector<T> replay;
        std::optional<std::optional<Error>> ended;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (!ended_ || replayAfterEnd_) replay.assign(buffer_.begin(), buffer_.end());
            if (ended_) {
                ended = error_;
            } else {
                id = nextId_++;
                observers_.emplace(id, target);
            }
        }
        for (const auto& value : replay) {
            if (target->onNext) target->onNext(value);
        }
        if (ended) {
            deliverEnd(*target, *ended);
            return Disposable();
        }
        // Weak, so an abandoned subscription does not keep the subject alive.
        return Disposable([weak = this->weak_from_this(), id] {
            if (auto self = weak.lock()) self->unsubscribe(id);
        });
    }

    bool hasObservers() const {
        std::lock_guard lock(mutex_);
        return !observers_.empty();
    }
    std::optional<T> latest() const {
        std::lock_guard lock(mutex_);
        if (buffer_.empty()) return std::nullopt;
        return buffer_.back();
    }
    bool hasEnded() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    using Target = std::shared_ptr<const Observer<T>>;

    std::vector<Target> targetsLocked() const {
        std::vector<Target> result;
        result.reserve(observers_.size());
        for (const auto& [id, target] : observers_) result.push_back(target);
        return result;
    }
    static void deliverEnd(const Observer<T>& target, const std::optional<Error>& error) {
        if (error) {
            if (target.onError) target.onError(*error);
        } else if (target.onCompleted) {
            target.onCompleted();
        }
    }
    void unsubscribe(std::uint64_t id) {
        Target removed;
        {
            std::lock_guard lock(mutex_);
            auto it = observers_.find(id);
            if (it == observers_.end()) return;
            removed = std::move(it->second);
            observers_.erase(it);
        }
    }

    // Held while delivering, so emissions from different threads, and the replay to a new
    // subscriber, never interleave. Recursive: an observer may emit into the subject again.
    mutable std::recursive_mutex gate_;
    // Guards the fields below; never held while calling out.
    mutable std::mutex mutex_;
    const std::size_t capacity_;
    const bool replayAfterEnd_;
    std::map<std::uint64_t, Target> observers_;
    std::uint64_t nextId_ = 0;
    std::deque<T> buffer_;
    bool ended_ = false;
    std::optional<Error> error_;
};

}  // namespace rx::detail
