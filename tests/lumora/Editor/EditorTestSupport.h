// Shared by the editor suites: the editor's use cases at the edge of the machine, answering on
// virtual time, and an analytics provider that keeps what it was given. Test thread only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumora/Analytics/Analytics.h"
#include "lumora/Platform/OpeningAction/OpeningActionRepository.h"
#include "lumora/Scenes/Editor/EditorContext.h"
#include "rx/VirtualTimeScheduler.h"

namespace editor_testing {

using Assets = std::vector<kit::photos::Asset>;
using Date = std::chrono::system_clock::time_point;

kit::photos::Asset asset(const std::string& id);
Assets assets(std::initializer_list<const char*> ids);

// Virtual time that also lets the test wait, without a clock, for work that another thread
// (the library's queue, the image pool) hands to it. Only handed-over work wakes the wait, so
// timers due later (an animating indicator) do not keep it spinning.
class WakingClock : public rx::VirtualTimeScheduler {
public:
    rx::Disposable schedule(std::function<void()> work) override {
        auto scheduled = VirtualTimeScheduler::schedule(std::move(work));
        std::lock_guard lock(mutex_);
        ++handedOver_;
        changed_.notify_all();
        return scheduled;
    }
    // Runs what the other threads hand over until `done`; false if they stop handing over.
    bool runUntil(const std::function<bool()>& done) {
        for (;;) {
            std::uint64_t seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = handedOver_;
            }
            advanceBy(Duration::zero());
            if (done()) return true;
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(20),
                                   [&] { return handedOver_ != seen; }))
                return false;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t handedOver_ = 0;
};

class EventLog : public AnalyticsProvider {
public:
    void start() override {}
    void setUserId(const std::string&) override {}
    void log(const EnrichedAnalyticsEvent& event) override { events.push_back(event); }
    void setUserProperty(const UserProperty&) override {}

    std::vector<std::string> names() const;
    std::vector<EnrichedAnalyticsEvent> events;
};

// Every answer comes `latency` after the request, on the virtual clock; a request whose
// subscriber leaves first is marked abandoned and never answered.
class FakeEditorUseCases : public EditorUseCases {
public:
    FakeEditorUseCases(std::shared_ptr<rx::VirtualTimeScheduler> clock,
                       std::shared_ptr<OpeningActionRepositoryType> opening);

    struct Request {
        Assets assets;
        bool abandoned = false;
    };
    struct DateChange {
        Date date;
        Assets assets;
    };

    // The thumbnail `images` gives for an asset: one image per identifier, kept for comparison.
    AssetImagePtr thumbnail(const kit::photos::Asset& asset) const;
    std::vector<AssetImagePtr> thumbnails(const Assets& assets) const;

    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override;
    rx::Single<std::vector<AssetImagePtr>> images(const Assets& assets,
                                                  kit::photos::PixelSize targetSize) const override;
    rx::Completable copyWithoutLocation(Assets assets) const override;
    rx::Completable setCreationDate(Date date, Assets assets) const override;
    rx::Observable<OptionalOpeningAction> observeSharedAssets() const override;
    void setSharedAssetsConsumed(const OpeningLinkHandler::Action& handled) const override;
    rx::Single<Assets> getAssets(std::vector<SharedImageInfo> infos) const override;

    std::chrono::milliseconds latency{100};
    rx::Error imageError;
    rx::Error processError;
    // Answers a shared-image lookup; may throw to fail it.
    std::function<Assets(const std::vector<SharedImageInfo>&)> lookup;
    // Where lookups answer, as the library's background queue does; the main clock when null.
    std::shared_ptr<rx::VirtualTimeScheduler> lookupClock;

    // A deque: a pending request keeps its element's address.
    mutable std::deque<Request> imageRequests;
    mutable std::vector<kit::photos::PixelSize> imageSizes;
    mutable std::vector<Assets> copies;
    mutable std::vector<DateChange> dateChanges;
    mutable std::vector<std::vector<SharedImageInfo>> lookups;
    mutable int consumed = 0;
    // Hand-offs marked consumed from inside a lookup's answer, off the main clock.
    mutable int consumedWhileAnswering = 0;

private:
    template <class T>
    rx::Single<T> answerLater(std::function<T()> answer, bool* abandoned = nullptr,
                              rx::VirtualTimeScheduler* on = nullptr,
                              bool* answering = nullptr) const;

    std::shared_ptr<rx::VirtualTimeScheduler> clock_;
    std::shared_ptr<OpeningActionRepositoryType> opening_;
    mutable std::map<std::string, AssetImagePtr> thumbnails_;
    mutable bool answeringLookup_ = false;
};

}  // namespace editor_testing
