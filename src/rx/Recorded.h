// Events and subscription windows stamped with virtual time, for asserting streams in tests.
// Plain values; the builders (next, completed, error, subscribed) live in rx::test.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>

#include "rx/Observer.h"
#include "rx/Scheduler.h"

namespace rx {

// EXPECT_EQ(observer.events(), (std::vector<Recorded<int>>{next(210ms, 1), completed(250ms)}));
enum class EventKind { next, error, completed };
using Event = EventKind;

template <class T>
struct Recorded {
    Scheduler::Duration time{};
    EventKind kind = EventKind::next;
    std::optional<T> value;
    Error error;

    // Errors match when they are the same exception object.
    bool operator==(const Recorded& other) const {
        return time == other.time && kind == other.kind && value == other.value &&
               error == other.error;
    }
};

// When a test observable was subscribed to and, if it was, unsubscribed from.
struct SubscriptionWindow {
    Scheduler::Duration subscribed{};
    std::optional<Scheduler::Duration> unsubscribed;

    bool operator==(const SubscriptionWindow&) const = default;
};

namespace test {

// A terminal event, usable as a Recorded<T> of any T.
struct TerminalRecord {
    Scheduler::Duration time;
    EventKind kind;
    Error error;

    template <class T>
    operator Recorded<T>() const {
        return Recorded<T>{time, kind, std::nullopt, error};
    }
};

template <class T>
Recorded<T> next(Scheduler::Duration time, T value) {
    return Recorded<T>{time, EventKind::next, std::move(value), nullptr};
}
inline TerminalRecord completed(Scheduler::Duration time) {
    return {time, EventKind::completed, nullptr};
}
inline TerminalRecord error(Scheduler::Duration time, Error error) {
    return {time, EventKind::error, std::move(error)};
}
inline SubscriptionWindow subscribed(Scheduler::Duration from) {
    return {from, std::nullopt};
}
inline SubscriptionWindow subscribed(Scheduler::Duration from, Scheduler::Duration to) {
    return {from, to};
}

}  // namespace test

inline std::ostream& operator<<(std::ostream& os, const SubscriptionWindow& w) {
    using std::chrono::milliseconds;
    os << "subscribed(" << std::chrono::duration_cast<milliseconds>(w.subscribed).count() << "ms";
    if (w.unsubscribed) {
        os << ", " << std::chrono::duration_cast<milliseconds>(*w.unsubscribed).count() << "ms";
    }
    return os << ")";
}

template <class T>
std::ostream& operator<<(std::ostream& os, const Recorded<T>& r) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.time).count();
    switch (r.kind) {
        case EventKind::next:
            os << "next(" << ms << "ms";
            if constexpr (requires { os << *r.value; }) {
                if (r.value) os << ", " << *r.value;
            }
            return os << ")";
        case EventKind::error:
            return os << "error(" << ms << "ms)";
        case EventKind::completed:
            return os << "completed(" << ms << "ms)";
    }
    return os;
}

}  // namespace rx
