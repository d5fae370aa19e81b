// The test scheduler: deterministic virtual time that moves only when the test advances it.
// Due work runs on the advancing thread; work may be scheduled from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

#include "rx/Observable.h"
#include "rx/Recorded.h"
#include "rx/Scheduler.h"
#include "rx/TestableObserver.h"
#include "rx/detail/TimedWorkQueue.h"

namespace rx {

template <class T>
class TestableObservable;

// Time starts at zero and moves only inside advanceBy, advanceTo and start, which run due work
// in time order, FIFO among equal times.
class VirtualTimeScheduler : public Scheduler,
                             public std::enable_shared_from_this<VirtualTimeScheduler> {
public:
    VirtualTimeScheduler();

    // clockNow() since the clock's epoch.
    Clock::time_point now() const override;
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
    // At an absolute virtual time; a time already past runs at the next advance.
    Disposable scheduleAt(Duration sinceZero, std::function<void()> work);

    void advanceBy(Duration delta);
    // Runs everything due up to `sinceZero`, then sets the clock to it. Never moves backwards.
    void advanceTo(Duration sinceZero);
    // Runs until no work is left; the clock stops at the last item's time.
    void start();
    Duration clockNow() const;
    // Whether any work is still queued; after a dispose, proves that timers were cancelled.
    bool hasPendingWork() const;

    // The test helpers below need the scheduler to be owned by a shared_ptr.
    template <class T>
    TestableObserver<T> createObserver() {
        return TestableObserver<T>(shared_from_this());
    }
    // Each subscription replays `messages` with times relative to its subscription.
    template <class T>
    TestableObservable<T> createColdObservable(std::vector<Recorded<T>> messages);
    // Emits `messages` at their absolute times to whoever is subscribed then.
    template <class T>
    TestableObservable<T> createHotObservable(std::vector<Recorded<T>> messages);
    // Creates the stream at `created`, subscribes at `subscribed`, disposes at `disposed`, runs
    // the clock until no work is left, and returns what was observed.
    template <class F>
    auto start(F create, Duration created = std::chrono::milliseconds(100),
               Duration subscribed = std::chrono::milliseconds(200),
               Duration disposed = std::chrono::milliseconds(1000))
        -> TestableObserver<typename std::invoke_result_t<F&>::Element>;

private:
    detail::TimedWorkQueue queue_;
    std::atomic<Duration::rep> clock_{0};
};

template <class F>
auto VirtualTimeScheduler::start(F create, Duration created, Duration subscribed, Duration disposed)
    -> TestableObserver<typename std::invoke_result_t<F&>::Element> {
    using T = typename std::invoke_result_t<F&>::Element;
    auto observer = createObserver<T>();
    auto source = std::make_shared<std::optional<Observable<T>>>();
    auto subscription = std::make_shared<Disposable>();
    scheduleAt(created, [source, &create] { *source = create(); });
    scheduleAt(subscribed, [source, subscription, observer] {
        *subscription = (*source)->subscribe(observer.asObserver());
    });
    scheduleAt(disposed, [subscription] { subscription->dispose(); });
    start();
    return observer;
}

}  // namespace rx

#include "rx/TestableObservable.h"
