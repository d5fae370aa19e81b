/*
 * Wraps the photo library's asynchronous change calls as Completables and builds the processor's
 * edits on them. List edits make one Completable per asset and merge them with mergeDelayError.
 * Single-asset edits switch on the media type: images and videos go to performChanges, and unknown
 * and audio assets get a deferred unsupportedAsset error. A copy takes a longer chain:
 * authorization, a resource check, a change that notes the new asset's placeholder identifier, and
 * a fetch of that identifier to confirm the copy exists.
 */
#include "lumora/Platform/AssetsProcessor/AssetsProcessor.h"

#include <optional>

#include "di/Container.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"

using kit::photos::Asset;
using kit::photos::MediaType;
using kit::photos::PhotoLibrary;

namespace {

// Carries the library's domain, code and description over unchanged, boxed as an exception pointer
// for the streams.
rx::Error platformError(const kit::photos::LibraryError& error) {
    return std::make_exception_ptr(
        PlatformError(error.domain, error.code, error.localizedDescription));
}

// One performChanges call as a stream. The change is not cancelled by disposal: once handed to
// the library it runs to its end.
rx::Completable performChanges(std::shared_ptr<PhotoLibrary> library,
                               std::function<void(kit::photos::ChangeRequests&)> block) {
    return rx::Completable::create(
        [library = std::move(library), block = std::move(block)](
            std::function<void()> onCompleted, std::function<void(rx::Error)> onError) {
            // The completion handler ends the stream from the library's answer: an error becomes a
            // PlatformError failure, and no error completes it.
            library->performChanges(
                block, [onCompleted, onError](std::optional<kit::photos::LibraryError> error) {
                    if (error) {
                        onError(platformError(*error));
                    } else {
                        onCompleted();
                    }
                });
            return rx::Disposable();
        });
}

}  // namespace

AssetsProcessor::AssetsProcessor(std::shared_ptr<PhotoLibrary> library)
    : library_(std::move(library)) {}

std::string AssetsProcessor::unsupportedIdentifier(const PhotoLibrary& library,
                                                   const Asset& asset) {
    // The library is asked for resources at the call; for an asset with several resources, only
    // the first one's name is used.
    const auto resources = library.assetResources(asset);
    if (!resources.empty()) return resources.front().originalFilename;
    if (asset.burstIdentifier) return *asset.burstIdentifier;
    return "N/A";
}

rx::Completable AssetsProcessor::unsupported(const Asset& asset) const {
    // Deferred, so the library is queried for the identifier only when subscribed, and again on
    // each subscription; the library pointer and the asset are copied into the closure.
    return rx::Completable::deferred([library = library_, asset] {
        return rx::Completable::error(std::make_exception_ptr(
            LumoraError::unsupportedAsset(unsupportedIdentifier(*library, asset))));
    });
}

rx::Completable AssetsProcessor::setLocation(std::vector<Asset> assets, double latitude,
                                             double longitude) const {
    std::vector<rx::Completable> changes;
    changes.reserve(assets.size());
    // One performChanges call per asset, each closure holding its own copy of the coordinates.
    for (const Asset& asset : assets)
        changes.push_back(setLocationOfOne(asset, latitude, longitude));
    return rx::Completable::mergeDelayError(std::move(changes));
}

rx::Completable AssetsProcessor::setLocationOfOne(const Asset& asset, double latitude,
                                                  double longitude) const {
    // Images and videos are edited; unknown and audio assets break out of the switch to the
    // unsupported error below.
    switch (asset.mediaType) {
        case MediaType::image:
        case MediaType::video:
            // The asset is captured by value because the block runs later on the library's thread,
            // when the caller's reference may be gone.
            return performChanges(library_, [asset, latitude, longitude](auto& requests) {
                requests.changeRequest(asset).setLocation(
                    kit::photos::GeoPoint{latitude, longitude});
            });
        case MediaType::unknown:
        case MediaType::audio:
            break;
    }
    return unsupported(asset);
}

rx::Completable AssetsProcessor::setCreationDate(std::chrono::system_clock::time_point date,
                                                 Asset asset) const {
    switch (asset.mediaType) {
        case MediaType::image:
        case MediaType::video:
            return performChanges(library_, [asset, date](auto& requests) {
                requests.changeRequest(asset).setCreationDate(date);
            });
        case MediaType::unknown:
        case MediaType::audio:
            break;
    }
    return unsupported(asset);
}

rx::Completable AssetsProcessor::copyWithoutLocation(std::vector<Asset> assets) const {
    std::vector<rx::Completable> copies;
    copies.reserve(assets.size());
    for (const Asset& asset : assets) copies.push_back(copyOne(asset));
    return rx::Completable::mergeDelayError(std::move(copies));
}

rx::Completable AssetsProcessor::copyOne(const Asset& asset) const {
    switch (asset.mediaType) {
        // A video gets a real copy as well: writing a made-up location into the original would
        // destroy the one it has.
        case MediaType::image:
        case MediaType::video:
            return copyAsset(asset);
        case MediaType::unknown:
        case MediaType::audio:
            break;
    }
    return unsupported(asset);
}

// Authorization is asked first: without it the library hands out no data to copy. The library's
// writer builds the copy from the original file and fails when it cannot remove every
// coordinate, so a copy that still carries a location is never saved.
rx::Completable AssetsProcessor::copyAsset(const Asset& asset) const {
    // Handlers run on the library's thread and hold it weakly: dropping the last reference
    // there would make the library wait for its own thread.
    return rx::Completable::create(
        [weak = std::weak_ptr<PhotoLibrary>(library_), asset](
            std::function<void()> onCompleted, std::function<void(rx::Error)> onError) {
            // The lock lasts only for this call, so the subscription itself keeps nothing alive.
            const auto library = weak.lock();
            if (!library) return rx::Disposable();
            library->requestAuthorization([weak, asset, onCompleted,
                                           onError](kit::photos::AuthorizationStatus status) {
                // Any status other than authorized fails the copy before anything is read.
                if (status != kit::photos::AuthorizationStatus::authorized) {
                    onError(std::make_exception_ptr(LumoraError::photoLibraryNoAuthorization()));
                    return;
                }
                // Locked again because the library may have been released while the authorization
                // question was open.
                auto library = weak.lock();
                // No resources means the writer has no original file to copy from; the same error
                // is reported when the library is gone.
                if (!library || library->assetResources(asset).empty()) {
                    library.reset();  // before anyone is told: see above
                    onError(std::make_exception_ptr(LumoraError::cannotGetImageData()));
                    return;
                }
                // Shared between the change block and the completion handler, which run as
                // separate calls: the block writes the identifier and the handler reads it
                // afterwards.
                auto identifier = std::make_shared<std::optional<std::string>>();
                library->performChanges(
                    [asset, identifier](kit::photos::ChangeRequests& requests) {
                        auto& creation = requests.creationRequestForCopyWithoutLocation(asset);
                        const auto& noted = creation.placeholderForCreatedAsset().localIdentifier;
                        // An empty placeholder identifier is left unset, so the handler reports
                        // noAssetIdentifier instead of fetching an empty one.
                        if (!noted.empty()) *identifier = noted;
                    },
                    [weak, identifier, onCompleted,
                     onError](std::optional<kit::photos::LibraryError> error) {
                        // The checks run in order: the library's own error, then a missing
                        // identifier, then a fetch of that identifier. For example, a change that
                        // succeeded but whose copy cannot be fetched fails with noAsset.
                        rx::Error failure;
                        if (error) {
                            failure = platformError(*error);
                        } else if (!*identifier) {
                            failure = std::make_exception_ptr(LumoraError::noAssetIdentifier());
                        } else if (const auto library = weak.lock();
                                   !library ||
                                   library->fetchAssets(std::vector<std::string>{**identifier})
                                       .empty()) {
                            failure = std::make_exception_ptr(LumoraError::noAsset());
                        }
                        // The library locked in the condition above is released at the end of that
                        // if statement, so no strong reference is held while the caller is told.
                        if (failure) {
                            onError(failure);
                        } else {
                            onCompleted();
                        }
                    });
            });
            return rx::Disposable();
        });
}

void registerAssetsProcessor(di::Container& container) {
    container
        .autoRegister<AssetsProcessor, PhotoLibrary>(
            di::Scope::container,
            [](std::shared_ptr<PhotoLibrary> library) {
                return std::make_shared<AssetsProcessor>(std::move(library));
            })
        .implements<AssetsProcessorRepositoryType>();
}
