#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kit/ui/Strings.h"
#include "rx/SerialDisposable.h"

namespace {

using kit::photos::Asset;

// One subscription's run. A photo's change may end inside its subscribe() (a fake, an early
// failure) or later on the library's thread; `pending_` turns both into one loop on one thread
// at a time, so 200 synchronous endings do not nest 200 calls deep.
class BatchRun : public std::enable_shared_from_this<BatchRun> {
public:
    BatchRun(std::vector<Asset> assets, std::function<rx::Completable(const Asset&)> change,
             rx::Observer<BatchEvent> observer)
        : assets_(std::move(assets)), change_(std::move(change)), observer_(std::move(observer)) {}

    void requestStop() { stopRequested_ = true; }

    void dispose() {
        // Released after the lock: what they hold may be the last reference to anything.
        std::function<rx::Completable(const Asset&)> change;
        rx::Observer<BatchEvent> observer;
        {
            std::lock_guard lock(mutex_);
            disposed_ = true;
            change = std::exchange(change_, nullptr);
            observer = std::exchange(observer_, {});
        }
        step_.dispose();
    }

    void start() {
        if (pending_.fetch_add(1) == 0) drive();
    }

private:
    void drive() {
        do {
            if (!startNext()) return;
        } while (pending_.fetch_sub(1) != 1);
    }

    // Starts the next photo, or ends the run; false once nothing more will start.
    bool startNext() {
        std::optional<Asset> next;
        std::function<rx::Completable(const Asset&)> change;
        rx::Observer<BatchEvent> observer;
        BatchResult result;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) return false;
            if (!stopRequested_ && index_ < assets_.size()) {
                next = assets_[index_++];
                change = change_;
            } else {
                // Let go of what the change holds, and of the subscriber: whoever still keeps
                // a photo's callbacks then keeps this run alone, not what it points to.
                disposed_ = true;
                result = {{changed_, assets_.size()}, index_ < assets_.size(), error_};
                change_ = nullptr;
                observer = std::exchange(observer_, {});
            }
        }
        if (!next) {
            step_.dispose();
            if (observer.onNext) observer.onNext(BatchEvent{result});
            if (observer.onCompleted) observer.onCompleted();
            return false;
        }
        auto self = shared_from_this();
        step_.set(change(*next).subscribe([self] { self->ended({}); },
                                          [self](rx::Error error) { self->ended(error); }));
        return true;
    }

    void ended(rx::Error error) {
        BatchProgress progress;
        rx::Observer<BatchEvent> observer;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) return;
            observer = observer_;
            if (error) {
                if (!error_) error_ = error;
            } else {
                ++changed_;
            }
            progress = {index_, assets_.size()};
        }
        if (observer.onNext) observer.onNext(BatchEvent{progress});
        if (pending_.fetch_add(1) == 0) drive();
    }

    const std::vector<Asset> assets_;
    std::function<rx::Completable(const Asset&)> change_;
    rx::Observer<BatchEvent> observer_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<int> pending_{0};
    rx::SerialDisposable step_;
    std::mutex mutex_;
    std::size_t index_ = 0;
    std::size_t changed_ = 0;
    rx::Error error_;
    bool disposed_ = false;
};

}  // namespace

rx::Observable<BatchEvent> runAssetsBatch(std::vector<Asset> assets,
                                          std::function<rx::Completable(const Asset&)> change,
                                          rx::Observable<rx::Unit> stop) {
    return rx::Observable<BatchEvent>::create(
        [assets = std::move(assets), change = std::move(change),
         stop = std::move(stop)](rx::Observer<BatchEvent> observer) {
            auto run = std::make_shared<BatchRun>(assets, change, std::move(observer));
            std::weak_ptr<BatchRun> weak = run;
            rx::Disposable stopping = stop.subscribe([weak](const rx::Unit&) {
                if (auto live = weak.lock()) live->requestStop();
            });
            run->start();
            return rx::Disposable([run, stopping] {
                stopping.dispose();
                run->dispose();
            });
        });
}

std::string batchProgressText(BatchProgress progress) {
    return kit::ui::localizedFormat("BATCH_PROGRESS", static_cast<std::int64_t>(progress.total),
                                    static_cast<std::int64_t>(progress.done));
}

std::string batchCountText(BatchCount count) {
    return kit::ui::localizedFormat("BATCH_CHANGED_COUNT", static_cast<std::int64_t>(count.total),
                                    static_cast<std::int64_t>(count.changed));
}
