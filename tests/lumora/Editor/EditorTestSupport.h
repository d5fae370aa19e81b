// Shared by the editor suites: the editor's use cases at the edge of the machine, answering on
// virtual time, and an analytics provider that keeps what it was given. Test thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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
