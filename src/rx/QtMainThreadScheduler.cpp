/*
 * Posts work to the Qt application's main thread. Each item is wrapped in a Pending whose work
 * either run() or cancel() takes out under its mutex, so it runs at most once and a cancel
 * releases what it captured at once. schedule() queues a call on the application object, and
 * scheduleAfter() starts a single-shot timer from the main thread. The returned Disposable holds
 * only a weak pointer, so it does not keep the Pending alive after the event loop has dropped it.
 */
#include "rx/QtMainThreadScheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <utility>

#include "rx/QueueLabel.h"

namespace rx {
namespace {

// One scheduled item. Cancelling releases the work at once rather than when the event arrives.
class Pending {
public:
    explicit Pending(std::function<void()> work) : work_(std::move(work)) {}

    void run() {
        if (auto work = take()) work();
    }
    void cancel() { take(); }

private:
    std::function<void()> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(work_, nullptr);
    }

    std::mutex mutex_;
    std::function<void()> work_;
};

Disposable cancelling(const std::shared_ptr<Pending>& pending) {
    return Disposable([weak = std::weak_ptr<Pending>(pending)] {
        if (auto strong = weak.lock()) strong->cancel();
    });
}

bool onMainThread(const QCoreApplication* app) {
    return QThread::currentThread() == app->thread();
}

}  // namespace

SchedulerPtr MainThreadScheduler::instance() {
    static const SchedulerPtr scheduler = std::make_shared<MainThreadScheduler>();
    return scheduler;
}

MainThreadScheduler::MainThreadScheduler() {
    auto* app = QCoreApplication::instance();
    // With no application object there is no main thread to mark, so nothing is recorded here.
    if (!app) return;
    if (onMainThread(app)) {
        detail::setMainThread(std::this_thread::get_id());
    } else {
        // From another thread the marking is queued, so it runs on the main thread itself and
        // records that thread's id.
        QMetaObject::invokeMethod(
            app, [] { detail::setMainThread(std::this_thread::get_id()); }, Qt::QueuedConnection);
    }
}

Scheduler::Clock::time_point MainThreadScheduler::now() const {
    return Clock::now();
}

Disposable MainThreadScheduler::schedule(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return Disposable();
    auto pending = std::make_shared<Pending>(std::move(work));
    QMetaObject::invokeMethod(
        app, [pending] { pending->run(); }, Qt::QueuedConnection);
    return cancelling(pending);
}

Disposable MainThreadScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    if (delay <= Duration::zero()) return schedule(std::move(work));
    auto* app = QCoreApplication::instance();
    if (!app) return Disposable();
    auto pending = std::make_shared<Pending>(std::move(work));
    // Rounded up so the work never fires early: a 1.2 ms delay becomes a 2 ms timer.
    auto ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
    auto start = [app, ms, pending] {
        QTimer::singleShot(ms, Qt::PreciseTimer, app, [pending] { pending->run(); });
    };
    // A timer belongs to the thread that starts it, so it is started from the main thread.
    if (onMainThread(app)) {
        start();
    } else {
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
    }
    return cancelling(pending);
}

}  // namespace rx
