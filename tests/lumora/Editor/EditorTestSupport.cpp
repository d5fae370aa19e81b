/*
 * Builds test assets and a fake set of editor use cases whose answers arrive on a virtual clock.
 * Each recorded call (images, copyWithoutLocation, setCreationDate, getAssets) logs its arguments
 * when subscribed and then goes through answerLater. answerLater schedules the answer `latency`
 * later and turns a throw from the answer into an error. Thumbnails are made lazily and cached per
 * identifier, so repeated calls return the same pointer and tests can compare by identity. Lookups
 * may answer on their own clock, and while such an answer runs, consumptions are also counted
 * apart.
 */
#include "Editor/EditorTestSupport.h"

#include <stdexcept>

namespace editor_testing {

// Every asset made here is an image whose filename is its identifier plus ".jpg", so "a" gives
// "a.jpg".
kit::photos::Asset asset(const std::string& id) {
    kit::photos::Asset made;
    made.localIdentifier = id;
    made.mediaType = kit::photos::MediaType::image;
    made.originalFilename = id + ".jpg";
    return made;
}

Assets assets(std::initializer_list<const char*> ids) {
    Assets made;
    for (const char* id : ids) made.push_back(asset(id));
    return made;
}

std::vector<std::string> EventLog::names() const {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.name);
    return names;
}

FakeEditorUseCases::FakeEditorUseCases(std::shared_ptr<rx::VirtualTimeScheduler> clock,
                                       std::shared_ptr<OpeningActionRepositoryType> opening)
    : clock_(std::move(clock)), opening_(std::move(opening)) {}

AssetImagePtr FakeEditorUseCases::thumbnail(const kit::photos::Asset& asset) const {
    // operator[] inserts an empty pointer for a new identifier before the check, so the map size
    // below already counts this asset.
    auto& image = thumbnails_[asset.localIdentifier];
    if (!image) {
        kit::photos::Image made;
        made.width = made.height = 3;
        made.stride = 9;
        // The fill byte comes from the cache size including this asset: the first gets 40 and the
        // second 80. A 3x3 image with stride 9 takes 27 bytes.
        made.bytes.assign(27, static_cast<std::uint8_t>(thumbnails_.size() * 40));
        image = std::make_shared<const kit::photos::Image>(std::move(made));
    }
    return image;
}

std::vector<AssetImagePtr> FakeEditorUseCases::thumbnails(const Assets& assets) const {
    std::vector<AssetImagePtr> images;
    for (const auto& asset : assets) images.push_back(thumbnail(asset));
    return images;
}

template <class T>
rx::Single<T> FakeEditorUseCases::answerLater(std::function<T()> answer, bool* abandoned,
                                              rx::VirtualTimeScheduler* on, bool* answering) const {
    // Uses the scheduler passed in when there is one, else the main clock the fake was built with.
    rx::VirtualTimeScheduler* clock = on ? on : clock_.get();
    return rx::Single<T>::create(
        [this, clock, answer, abandoned, answering](auto onSuccess, auto onError) {
            // Shared by the timer and the disposer so that disposing can tell whether the answer
            // already ran.
            auto answered = std::make_shared<bool>(false);
            auto scheduled =
                clock->scheduleAfter(latency, [answer, onSuccess, onError, answered, answering] {
                    *answered = true;
                    // What runs in here runs where the answer came from, not on the main clock.
                    if (answering) *answering = true;
                    try {
                        // The answer is computed only when the timer fires, so an imageError or
                        // processError set after subscribing but before `latency` elapses still
                        // decides the outcome.
                        onSuccess(answer());
                    } catch (...) {
                        onError(std::current_exception());
                    }
                    if (answering) *answering = false;
                });
            // Disposing before the timer fires marks the request abandoned (when a flag was
            // passed) and cancels the timer, so the subscriber never hears back. Disposing after
            // it leaves the flag alone.
            return rx::Disposable([scheduled, answered, abandoned] {
                if (!*answered && abandoned) *abandoned = true;
                scheduled.dispose();
            });
        });
}

rx::Single<AssetImagePtr> FakeEditorUseCases::image(const kit::photos::Asset& asset,
                                                    kit::photos::PixelSize) const {
    // Answers at once, unlike images, and records nothing.
    return rx::Single<AssetImagePtr>::just(thumbnail(asset));
}

rx::Single<std::vector<AssetImagePtr>> FakeEditorUseCases::images(
    const Assets& assets, kit::photos::PixelSize targetSize) const {
    // Deferred, so a request is logged on each subscription rather than when images is called;
    // subscribing twice logs two requests.
    return rx::Single<std::vector<AssetImagePtr>>::deferred([this, assets, targetSize] {
        // imageRequests and imageSizes grow together, so index i of each describes the same
        // request.
        imageRequests.push_back({assets});
        imageSizes.push_back(targetSize);
        auto* abandoned = &imageRequests.back().abandoned;
        return answerLater<std::vector<AssetImagePtr>>(
            [this, assets]() -> std::vector<AssetImagePtr> {
                if (imageError) std::rethrow_exception(imageError);
                return thumbnails(assets);
            },
            abandoned);
    });
}

rx::Completable FakeEditorUseCases::copyWithoutLocation(Assets assets) const {
    // Recorded on subscription. The bool answer only carries success and is dropped by the
    // conversion, so the subscriber sees completion or processError.
    return rx::Completable::deferred([this, assets] {
        copies.push_back(assets);
        return answerLater<bool>([this] {
                   if (processError) std::rethrow_exception(processError);
                   return true;
               })
            .asObservable()
            .asCompletable();
    });
}

rx::Completable FakeEditorUseCases::setCreationDate(Date date, Assets assets) const {
    return rx::Completable::deferred([this, date, assets] {
        // Shares processError with copyWithoutLocation, so setting it fails both kinds of edit.
        dateChanges.push_back({date, assets});
        return answerLater<bool>([this] {
                   if (processError) std::rethrow_exception(processError);
                   return true;
               })
            .asObservable()
            .asCompletable();
    });
}

rx::Observable<OptionalOpeningAction> FakeEditorUseCases::observeSharedAssets() const {
    return opening_->observe();
}

void FakeEditorUseCases::setSharedAssetsConsumed(const OpeningLinkHandler::Action& handled) const {
    ++consumed;
    // answeringLookup_ is raised only while a lookup's answer runs, so this counts consumptions
    // triggered synchronously from inside that answer.
    if (answeringLookup_) ++consumedWhileAnswering;
    opening_->actionConsumed(handled);
}

rx::Single<Assets> FakeEditorUseCases::getAssets(std::vector<SharedImageInfo> infos) const {
    return rx::Single<Assets>::deferred([this, infos] {
        lookups.push_back(infos);
        return answerLater<Assets>(
            [this, infos] {
                // With no lookup set, the request is still logged and then fails after `latency`.
                if (!lookup) throw std::runtime_error("no lookup");
                return lookup(infos);
            },
            nullptr, lookupClock.get(), &answeringLookup_);
    });
}

}  // namespace editor_testing
