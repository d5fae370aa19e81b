// Observable: share() and shareReplay(), i.e. publish + reference counting per connection.
// Thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "rx/Observable.h"

namespace rx {
namespace detail {

// A connection ends when its source terminates or its last subscriber leaves, and takes its
// replay buffer with it; the next subscriber starts a new one.
template <class T>
class ShareState : public std::enable_shared_from_this<ShareState<T>> {
public:
    ShareState(Observable<T> source, std::size_t replay)
        : source_(std::move(source)), replay_(replay) {}

    Disposable subscribe(Observer<T> observer) {
        auto target = std::make_shared<const Observer<T>>(std::move(observer));
        auto self = this->shared_from_this();
        for (;;) {
            std::shared_ptr<Connection> connection;
            bool first = false;
            {
                std::lock_guard lock(mutex_);
                if (!current_) {
                    current_ = std::make_shared<Connection>();
                    first = true;
                }
                connection = current_;
            }
            std::optional<std::uint64_t> id = connection->join(target);
            if (!id) {
                // Ended between the lookup and the join; start over with a fresh connection.
                detach(connection);
                continue;
            }
            if (first) connect(connection);
            return Disposable([self, connection, id = *id] { self->leave(connection, id); });
        }
    }

private:
    struct Connection {
        using Target = std::shared_ptr<const Observer<T>>;

        // Replays the buffer to a new observer; nullopt if the connection has already ended.
        std::optional<std::uint64_t> join(const Target& target) {
            std::lock_guard emitting(gate);
            std::vector<T> replay;
            std::uint64_t id;
            {
                std::lock_guard lock(mutex);
                if (ended) return std::nullopt;
                id = nextId++;
                observers.emplace(id, target);
                replay.assign(buffer.begin(), buffer.end());
            }
            for (const auto& value : replay) target->onNext(value);
            return id;
        }
        std::vector<Target> targets() const {
            std::vector<Target> result;
            result.reserve(observers.size());
            for (const auto& [id, target] : observers) result.push_back(target);
            return result;
        }

        // Held while delivering, so deliveries and replays to joining observers never interleave;
        // recursive so an observer may emit into the source again.
        std::recursive_mutex gate;
        // Guards the fields below; never held while calling out.
        std::mutex mutex;
        std::map<std::uint64_t, Target> observers;
        std::uint64_t nextId = 0;
        std::deque<T> buffer;
        bool ended = false;
        SerialDisposable upstream;
    };

    void connect(const std::shared_ptr<Connection>& connection) {
        auto self = this->shared_from_this();
        assignLater(connection->upstream, [&] {
            return source_.subscribe(
                Observer<T>{[self, connection](const T& value) { self->next(*connection, value); },
                            [self, connection](Error error) { self->end(connection, error); },
                            [self, connection] { self->end(connection, std::nullopt); }});
        });
    }

    void next(Connection& connection, const T& value) {
        std::lock_guard emitting(connection.gate);
        std::vector<typename Connection::Target> targets;
        {
            std::lock_guard lock(connection.mutex);
            if (connection.ended) return;
            if (replay_ > 0) {
                connection.buffer.push_back(value);
                if (connection.buffer.size() > replay_) connection.buffer.pop_front();
            }
            targets = connection.targets();
        }
        for (const auto& target : targets) target->onNext(value);
    }

    void end(const std::shared_ptr<Connection>& connection, const std::optional<Error>& error) {
        {
            std::lock_guard emitting(connection->gate);
            std::vector<typename Connection::Target> targets;
            std::deque<T> dropped;
            {
                std::lock_guard lock(connection->mutex);
                if (connection->ended) return;
                connection->ended = true;
                targets = connection->targets();
                connection->observers.clear();
                dropped.swap(connection->buffer);
            }
            // Detached first, so an observer that subscribes again from its terminal callback
            // starts a new connection.
            detach(connection);
            for (const auto& target : targets) {
                if (error) {
                    target->onError(*error);
                } else {
                    target->onCompleted();
                }
            }
        }
        connection->upstream.dispose();
    }

    void leave(const std::shared_ptr<Connection>& connection, std::uint64_t id) {
        std::deque<T> dropped;
        {
            std::lock_guard lock(connection->mutex);
            if (connection->observers.erase(id) == 0) return;
            if (!connection->observers.empty() || connection->ended) return;
            connection->ended = true;
            dropped.swap(connection->buffer);
        }
        detach(connection);
        connection->upstream.dispose();
    }

    void detach(const std::shared_ptr<Connection>& connection) {
        std::lock_guard lock(mutex_);
        if (current_ == connection) current_.reset();
    }

    const Observable<T> source_;
    const std::size_t replay_;
    std::mutex mutex_;
    std::shared_ptr<Connection> current_;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::share() const {
    return shareReplay(0);
}

template <class T>
Observable<T> Observable<T>::shareReplay(std::size_t bufferSize) const {
    auto state = std::make_shared<detail::ShareState<T>>(*this, bufferSize);
    return create([state](Observer<T> o) { return state->subscribe(std::move(o)); });
}

}  // namespace rx
