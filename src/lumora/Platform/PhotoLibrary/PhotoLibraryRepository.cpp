#include "lumora/Platform/PhotoLibrary/PhotoLibraryRepository.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "lumora/Models/LumoraError.h"
#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"
#include "lumora/Platform/PhotoLibrary/detail/WhenAll.h"
#include "rx/PublishSubject.h"
#include "rx/ThreadPoolScheduler.h"

using kit::photos::AccessLevel;
using kit::photos::Asset;
using kit::photos::AssetCollection;
using kit::photos::AssetFetchResult;
using kit::photos::AuthorizationStatus;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;
using kit::photos::FetchOptions;
using kit::photos::PhotoLibrary;

namespace {

// Watches one fetch result and signals when a library change touches it. Registered with the
// library for exactly its own lifetime; the callback only emits into the subject.
class PhotoLibraryChangeObserver final : public kit::photos::ChangeObserver {
public:
    static std::shared_ptr<PhotoLibraryChangeObserver> make(std::shared_ptr<PhotoLibrary> library,
                                                            const rx::SchedulerPtr& background) {
        auto observer =
            std::shared_ptr<PhotoLibraryChangeObserver>(new PhotoLibraryChangeObserver(library));
        observer->didChange_ = observer->subject_.asObservable().observeOn(background);
        library->registerChangeObserver(observer);
        return observer;
    }

    ~PhotoLibraryChangeObserver() override {
        if (auto library = library_.lock()) library->unregisterChangeObserver(this);
    }

    const rx::Observable<rx::Unit>& didChange() const { return didChange_; }

    void watch(AssetFetchResult result) {
        std::lock_guard lock(mutex_);
        fetchAssets_ = std::move(result);
    }

    void photoLibraryDidChange(const kit::photos::Change& change) override {
        std::optional<AssetFetchResult> watched;
        {
            std::lock_guard lock(mutex_);
            watched = fetchAssets_;
        }
        if (!watched || !change.changeDetails(*watched)) return;
        subject_.onNext(rx::Unit{});
    }

private:
    explicit PhotoLibraryChangeObserver(const std::shared_ptr<PhotoLibrary>& library)
        : library_(library) {}

    // Weak: the library's thread may drop the last reference to this observer.
    std::weak_ptr<PhotoLibrary> library_;
    rx::PublishSubject<rx::Unit> subject_;
    rx::Observable<rx::Unit> didChange_;
    // Written by the fetching thread, read by the library's change thread.
    std::mutex mutex_;
    std::optional<AssetFetchResult> fetchAssets_;
};

// Names match without regard to case across all of Unicode ("Ärger" and "ÄRGER"), and whichever
// normal form the file system or the link wrote them in.
std::string foldedName(const std::string& name) {
    return QString::fromStdString(name)
        .normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .toStdString();
}

}  // namespace

rx::SchedulerPtr PhotoLibraryRepository::defaultBackgroundScheduler() {
    return rx::ThreadPoolScheduler::shared();
}

PhotoLibraryRepository::PhotoLibraryRepository(std::shared_ptr<PhotoLibrary> library,
                                               std::shared_ptr<AssetImageSource> images,
                                               rx::SchedulerPtr background)
    : library_(std::move(library)), images_(std::move(images)), background_(std::move(background)) {
    // A plain status query reads a limited grant as authorized; the read-write level tells.
    // Held weakly: the library calls back on its own thread, which must never be the one to
    // destroy it.
    auto refine = [weak = std::weak_ptr<PhotoLibrary>(library_)](AuthorizationStatus status) {
        auto library = weak.lock();
        if (library && status == AuthorizationStatus::authorized &&
            library->authorizationStatus(AccessLevel::readWrite) == AuthorizationStatus::limited) {
            return AuthorizationStatus::limited;
        }
        return status;
    };
    authorization_ =
        rx::Observable<AuthorizationStatus>::create(
            [weak = std::weak_ptr<PhotoLibrary>(library_),
             refine](rx::Observer<AuthorizationStatus> observer) {
                auto library = weak.lock();
                if (!library) return rx::Disposable();
                observer.onNext(refine(library->authorizationStatus()));
                // The subscription owns the observer; the handler, which the library releases on
                // its own thread, only refers to it.
                auto owned = std::make_shared<rx::Observer<AuthorizationStatus>>(observer);
                std::weak_ptr<rx::Observer<AuthorizationStatus>> reference = owned;
                library->requestAuthorization([reference, refine](AuthorizationStatus status) {
                    if (auto target = reference.lock()) target->onNext(refine(status));
                });
                return rx::Disposable([owned]() mutable { owned.reset(); });
            })
            .distinctUntilChanged()
            .map([](const AuthorizationStatus& status) { return photoLibraryPermission(status); })
            .shareReplay(1);
}

rx::Observable<PhotoLibraryPermission> PhotoLibraryRepository::authorization() const {
    return authorization_;
}

rx::Single<AssetImagePtr> PhotoLibraryRepository::image(const Asset& asset,
                                                        kit::photos::PixelSize targetSize) const {
    return rx::Single<AssetImagePtr>::create(
               [images = images_, asset, targetSize](std::function<void(AssetImagePtr)> onSuccess,
                                                     std::function<void(rx::Error)> onError) {
                   auto answered = std::make_shared<std::atomic<bool>>(false);
                   auto id = images->requestImage(
                       asset, targetSize, [answered, onSuccess, onError](AssetImagePtr image) {
                           answered->store(true);
                           if (image) {
                               onSuccess(std::move(image));
                           } else {
                               onError(std::make_exception_ptr(LumoraError::cannotGetImageData()));
                           }
                       });
                   std::weak_ptr<AssetImageSource> weak = images;
                   return rx::Disposable([weak, id, answered] {
                       auto images = weak.lock();
                       if (images && !answered->load()) images->cancelImageRequest(id);
                   });
               })
        .observeOn(background_);
}

rx::Single<std::optional<Asset>> PhotoLibraryRepository::lastAsset(
    const AssetCollection& collection) const {
    using Result = std::optional<Asset>;
    return rx::Single<Result>::deferred([library = library_, collection] {
               return rx::Single<Result>::just(
                   library->fetchAssets(collection, FetchOptions::newestFirst(1)).firstObject());
           })
        .subscribeOn(background_)
        .observeOn(background_);
}

rx::Observable<FetchResultCollection> PhotoLibraryRepository::assets(
    const AssetCollection& collection) const {
    auto observer = PhotoLibraryChangeObserver::make(library_, background_);
    auto fetch = [library = library_, collection, background = background_] {
        return rx::Observable<AssetFetchResult>::deferred([library, collection] {
                   return rx::Observable<AssetFetchResult>::just(
                       library->fetchAssets(collection, FetchOptions::newestFirst()));
               })
            .subscribeOn(background)
            .observeOn(background);
    };
    return observer->didChange()
        .startWith(rx::Unit{})
        .flatMapLatest([fetch](const rx::Unit&) { return fetch(); })
        .map([observer](const AssetFetchResult& result) {
            observer->watch(result);
            return FetchResultCollection(result);
        })
        .observeOn(background_);
}

rx::Single<std::vector<Asset>> PhotoLibraryRepository::assets(
    const std::vector<SharedImageInfo>& infos) const {
    using Assets = std::vector<Asset>;
    if (infos.empty()) return rx::Single<Assets>::just({}).observeOn(background_);

    const auto window = sharedImageDayWindow(infos);
    if (!window) return rx::Single<Assets>::just({}).observeOn(background_);

    std::set<std::string> names;
    for (const auto& info : infos) names.insert(foldedName(info.filename));

    auto library = library_;
    const kit::photos::CreationDateRange range = *window;
    return rx::Single<FetchResultCollection>::deferred([library, range] {
               return rx::Single<FetchResultCollection>::just(
                   FetchResultCollection(library->fetchAssets(range)));
           })
        .subscribeOn(background_)
        .flatMap([](const FetchResultCollection& fetched) {
            return fetched.resolveLazyAssets().map(
                [](const std::optional<Assets>& resolved) -> Assets {
                    if (!resolved) throw std::runtime_error("resolveLazyAssets was cancelled");
                    return *resolved;
                });
        })
        .map([library, names](const Assets& fetched) {
            Assets matching;
            for (const auto& asset : fetched) {
                auto resources = library->assetResources(asset);
                if (resources.empty()) continue;
                const std::string name = foldedName(
                    std::filesystem::path(resources.front().originalFilename).stem().string());
                if (names.count(name)) matching.push_back(asset);
            }
            return matching;
        })
        .observeOn(background_);
}

rx::Single<std::vector<AssetCollection>> PhotoLibraryRepository::collections(
    const std::vector<CollectionType>& types, CollectionSubtype subtype) const {
    using Collections = std::vector<AssetCollection>;
    std::vector<rx::Single<Collections>> perType;
    for (CollectionType type : types) {
        perType.push_back(rx::Single<Collections>::deferred([library = library_, type, subtype] {
                              return rx::Single<Collections>::just(
                                  library->fetchAssetCollections(type, subtype).objects());
                          }).subscribeOn(background_));
    }
    return photo_library_detail::whenAll(std::move(perType))
        .map([](const std::vector<Collections>& lists) {
            Collections all;
            for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
            return all;
        })
        .observeOn(background_);
}
