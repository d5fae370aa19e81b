// Effects: the work a reducer asks for, described as a value and started by the store. Actions an
// effect sends reach the store on its main scheduler, and none arrive once the effect is cancelled.
// Building effects is thread-safe; a Send may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "rx/Merge.h"
#include "rx/Observable.h"
#include "store/CancelID.h"
#include "store/detail/EffectRuntime.h"

namespace store {

// Given to a run() task: delivers actions to the store. Calls after cancellation do nothing, so a
// task that outlives its effect can still call it safely; long tasks may poll isCancelled().
template <class Action>
class Send {
public:
    Send(std::function<void(const Action&)> deliver,
         std::shared_ptr<const std::atomic<bool>> cancelled)
        : deliver_(std::move(deliver)), cancelled_(std::move(cancelled)) {}

    void operator()(const Action& action) const {
        if (!isCancelled()) deliver_(action);
    }
    bool isCancelled() const { return cancelled_->load(); }

private:
    std::function<void(const Action&)> deliver_;
    std::shared_ptr<const std::atomic<bool>> cancelled_;
};

template <class Action>
class Effect {
public:
    using Runtime = std::shared_ptr<detail::EffectRuntime>;
    using Task = std::function<void(const Send<Action>&)>;

    // none(): nothing to do.
    Effect() = default;
    static Effect none() { return Effect(); }

    // Sends `action` back through the main scheduler, at its next turn.
    static Effect send(Action action) {
        return Effect([action = std::move(action)](const Runtime& runtime) {
            return rx::Observable<Action>::just(action).observeOn(runtime->main());
        });
    }

    // Runs `task` on the store's effect scheduler. The effect ends when the task returns; an
    // exception it throws ends the effect as a failure.
    static Effect run(Task task) {
        return Effect([task = std::move(task)](const Runtime& runtime) {
            auto work = rx::Observable<Action>::create(
                [task, effects = runtime->effects()](rx::Observer<Action> o) {
                    auto cancelled = std::make_shared<std::atomic<bool>>(false);
                    rx::Disposable scheduled = effects->schedule([task, o, cancelled] {
                        const Send<Action> send(o.onNext, cancelled);
                        try {
                            task(send);
                        } catch (...) {
                            o.onError(std::current_exception());
                            return;
                        }
                        o.onCompleted();
                    });
                    return rx::Disposable([cancelled, scheduled] {
                        cancelled->store(true);
                        scheduled.dispose();
                    });
                });
            return work.observeOn(runtime->main());
        });
    }

    // Sends every value of `source` (subscribed when the effect starts) and ends with it. Without
    // `onError` a failure of the source ends the effect as a failure; with it, the failure becomes
    // one last action.
    static Effect fromObservable(rx::Observable<Action> source,
                                 std::function<Action(rx::Error)> onError = {}) {
        if (onError) {
            source = source.catchError([onError = std::move(onError)](rx::Error error) {
                return rx::Observable<Action>::just(onError(error));
            });
        }
        return Effect([source = std::move(source)](const Runtime& runtime) {
            return source.observeOn(runtime->main());
        });
    }

    // Cancels the effects running under `id` when it starts; sends nothing.
    static Effect cancel(CancelID id) {
        return Effect([id = std::move(id)](const Runtime& runtime) {
            return rx::Observable<Action>::create([id, runtime](rx::Observer<Action> o) {
                runtime->cancel(id);
                o.onCompleted();
                return rx::Disposable();
            });
        });
    }

    // Starts all at once; ends when all have ended.
    static Effect merge(std::vector<Effect> effects) {
        std::erase_if(effects, [](const Effect& e) { return e.isNone(); });
        if (effects.empty()) return none();
        if (effects.size() == 1) return effects.front();
        return Effect([effects = std::move(effects)](const Runtime& runtime) {
            std::vector<rx::Observable<Action>> streams;
            streams.reserve(effects.size());
            for (const auto& effect : effects) streams.push_back(effect.stream(runtime));
            return rx::merge(std::move(streams));
        });
    }
    static Effect merge(std::initializer_list<Effect> effects) {
        return merge(std::vector<Effect>(effects));
    }

    // Starts each when the one before has ended; a failure ends the whole sequence.
    static Effect concatenate(std::vector<Effect> effects) {
        std::erase_if(effects, [](const Effect& e) { return e.isNone(); });
        if (effects.empty()) return none();
        if (effects.size() == 1) return effects.front();
        auto shared = std::make_shared<const std::vector<Effect>>(std::move(effects));
        return Effect([shared](const Runtime& runtime) { return concatFrom(shared, 0, runtime); });
    }
    static Effect concatenate(std::initializer_list<Effect> effects) {
        return concatenate(std::vector<Effect>(effects));
    }

    // Files this effect under `id` so cancel(id) stops it. With `cancelInFlight`, starting it first
    // cancels whatever already runs under `id`.
    Effect cancellable(CancelID id, bool cancelInFlight = false) const {
        if (isNone()) return *this;
        return Effect([inner = *this, id = std::move(id), cancelInFlight](const Runtime& runtime) {
            return rx::Observable<Action>::create(
                [inner, id, cancelInFlight, runtime](rx::Observer<Action> o) {
                    if (cancelInFlight) runtime->cancel(id);
                    rx::SerialDisposable subscription;
                    // A cancelled effect reports completion, so its store stops counting it at
                    // once.
                    auto token = runtime->begin(id, [subscription, o] {
                        subscription.dispose();
                        o.onCompleted();
                    });
                    // Deliveries arrive on the main scheduler, like cancel(), so the check below
                    // cannot race with a cancellation.
                    subscription.set(inner.stream(runtime).subscribe(
                        rx::Observer<Action>{[o, token](const Action& action) {
                                                 if (!token->isCancelled()) o.onNext(action);
                                             },
                                             [o, runtime, id, token](rx::Error error) {
                                                 runtime->end(id, token);
                                                 o.onError(error);
                                             },
                                             [o, runtime, id, token] {
                                                 runtime->end(id, token);
                                                 o.onCompleted();
                                             }}));
                    return rx::Disposable([runtime, id, token] {
                        runtime->end(id, token);
                        token->cancel();
                    });
                });
        });
    }

    // Starts this effect once `dueTime` has passed on `scheduler` without another effect being
    // started under `id`: each start cancels the one waiting or running.
    Effect debounce(CancelID id, rx::Scheduler::Duration dueTime,
                    rx::SchedulerPtr scheduler) const {
        auto delayed = Effect(
            [inner = *this, dueTime, scheduler = std::move(scheduler)](const Runtime& runtime) {
                return rx::Observable<Action>::create(
                    [inner, dueTime, scheduler, runtime](rx::Observer<Action> o) {
                        rx::SerialDisposable slot;
                        slot.set(scheduler->scheduleAfter(dueTime, [inner, runtime, o, slot] {
                            slot.set(inner.stream(runtime).subscribe(o));
                        }));
                        return slot.asDisposable();
                    });
            });
        return delayed.cancellable(std::move(id), true);
    }

    // The same work, sending `f(action)`: lifts a child feature's effect into its parent.
    template <class F>
    auto map(F f) const -> Effect<std::decay_t<std::invoke_result_t<F&, const Action&>>> {
        using Parent = std::decay_t<std::invoke_result_t<F&, const Action&>>;
        if (isNone()) return Effect<Parent>();
        return Effect<Parent>([inner = *this, f = std::move(f)](const Runtime& runtime) {
            return inner.stream(runtime).map(f);
        });
    }

    bool isNone() const { return !make_; }

    // The stream that runs this effect against a store's runtime; stores subscribe to it.
    rx::Observable<Action> stream(const Runtime& runtime) const {
        return make_ ? make_(runtime) : rx::Observable<Action>::empty();
    }

private:
    template <class>
    friend class Effect;
    using Make = std::function<rx::Observable<Action>(const Runtime&)>;

    explicit Effect(Make make) : make_(std::move(make)) {}

    static rx::Observable<Action> concatFrom(std::shared_ptr<const std::vector<Effect>> effects,
                                             std::size_t index, Runtime runtime) {
        if (index == effects->size()) return rx::Observable<Action>::empty();
        return rx::Observable<Action>::create([effects, index, runtime](rx::Observer<Action> o) {
            rx::SerialDisposable current;
            // The first effect may finish inside subscribe() and install the next one in
            // `current`; a placeholder keeps its handle from replacing that one afterwards.
            rx::SerialDisposable first;
            current.set(first.asDisposable());
            first.set((*effects)[index].stream(runtime).subscribe(rx::Observer<Action>{
                o.onNext, o.onError, [effects, index, runtime, o, current] {
                    current.set(concatFrom(effects, index + 1, runtime).subscribe(o));
                }}));
            return current.asDisposable();
        });
    }

    Make make_;
};

}  // namespace store
