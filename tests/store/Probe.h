// A tiny feature for exercising effects: the test decides what `Go` starts, `Got` values are
// logged in order, and `Stop` cancels the work id.
#pragma once

#include <functional>
#include <ostream>
#include <variant>
#include <vector>

#include "store/Effect.h"
#include "store/Reducer.h"

namespace probe {

// Cancellation ids: `Stop` cancels `work`, and the effects a test builds for `Go` can make
// themselves cancellable under it.
enum class Id { work, other };

// The whole state is the `Got` values in the order they were reduced. Defaulted equality lets
// tests compare whole logs.
struct Log {
    std::vector<int> values;
    bool operator==(const Log&) const = default;
};

struct Go {
    int n = 0;
    bool operator==(const Go&) const = default;
};
struct Got {
    int value = 0;
    bool operator==(const Got&) const = default;
};
struct Stop {
    bool operator==(const Stop&) const = default;
};

using Action = std::variant<Go, Got, Stop>;
using Effect = store::Effect<Action>;

// `start` is supplied by the test and chooses the effect for `Go{n}`. It is moved into the lambda,
// so it lives as long as the returned reducer.
inline store::Reducer<Log, Action> reducer(std::function<Effect(int)> start) {
    return [start = std::move(start)](Log& log, const Action& action) -> Effect {
        // `Go` changes no state; its only outcome is the effect from `start(n)`. For example,
        // `Go{5}` with a `start` that sends `Got{n}` later appends 5.
        if (const auto* go = std::get_if<Go>(&action)) return start(go->n);
        // There is no return here: a `Got` falls past the `Stop` check to the final
        // `Effect::none()`.
        if (const auto* got = std::get_if<Got>(&action)) log.values.push_back(got->value);
        // `Stop` leaves the log alone and cancels whatever effect was made cancellable under
        // `Id::work`.
        if (std::holds_alternative<Stop>(action)) return Effect::cancel(Id::work);
        return Effect::none();
    };
}

// Prints `Log{{1, 2}}` as `[1;2;]` and an empty log as `[]`, so failure messages can show the
// values.
inline std::ostream& operator<<(std::ostream& os, const Log& log) {
    os << "[";
    for (int v : log.values) os << v << ";";
    return os << "]";
}
inline std::ostream& operator<<(std::ostream& os, const Go& go) {
    return os << "go " << go.n;
}
inline std::ostream& operator<<(std::ostream& os, const Got& got) {
    return os << "got " << got.value;
}
inline std::ostream& operator<<(std::ostream& os, const Stop&) {
    return os << "stop";
}

}  // namespace probe
