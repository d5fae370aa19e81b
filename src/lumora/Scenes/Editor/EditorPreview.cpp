/*
 * Stands in for the editor's use cases with no photo library behind them. Each thumbnail request
 * is answered at once from the list given to the constructor, ignoring the requested size. Both
 * edits return completables that never end, no hand-off is ever reported, and the assets behind a
 * hand-off come back empty.
 */
#include "lumora/Scenes/Editor/EditorPreview.h"

#include <string>

#include "lumora/Models/LumoraError.h"

EditorPreviewUseCases::EditorPreviewUseCases(std::vector<AssetImagePtr> images)
    : images_(std::move(images)) {}

rx::Single<AssetImagePtr> EditorPreviewUseCases::image(const kit::photos::Asset&,
                                                       kit::photos::PixelSize) const {
    // The asset is ignored: every request gets the first image, and with an empty list every
    // request fails with cannotGetImageData.
    if (images_.empty())
        return rx::Single<AssetImagePtr>::error(
            std::make_exception_ptr(LumoraError::cannotGetImageData()));
    return rx::Single<AssetImagePtr>::just(images_.front());
}

rx::Single<std::vector<AssetImagePtr>> EditorPreviewUseCases::images(
    const std::vector<kit::photos::Asset>& assets, kit::photos::PixelSize) const {
    using Images = std::vector<AssetImagePtr>;
    // An empty request succeeds even with no images, because the loop below never runs and so
    // never divides by a zero size.
    if (images_.empty() && !assets.empty())
        return rx::Single<Images>::error(
            std::make_exception_ptr(LumoraError::cannotGetImageData()));
    Images found;
    found.reserve(assets.size());
    // Images repeat in turn: with 2 images and 5 assets, assets 0 to 4 get images 0, 1, 0, 1, 0.
    for (std::size_t i = 0; i < assets.size(); ++i) found.push_back(images_[i % images_.size()]);
    return rx::Single<Images>::just(std::move(found));
}

rx::Completable EditorPreviewUseCases::copyWithoutLocation(std::vector<kit::photos::Asset>) const {
    // Emits neither completion nor error, so no completion action ever reaches the reducer.
    return rx::Completable::never();
}

rx::Completable EditorPreviewUseCases::setCreationDate(std::chrono::system_clock::time_point,
                                                       std::vector<kit::photos::Asset>) const {
    return rx::Completable::never();
}

rx::Observable<OptionalOpeningAction> EditorPreviewUseCases::observeSharedAssets() const {
    return rx::Observable<OptionalOpeningAction>::just(std::nullopt);
}

rx::Single<std::vector<kit::photos::Asset>> EditorPreviewUseCases::getAssets(
    std::vector<SharedImageInfo>) const {
    return rx::Single<std::vector<kit::photos::Asset>>::just({});
}

// Gives identifiers "preview-0" to "preview-(count-1)", so no two assets share one; a count of 0
// gives an empty vector.
std::vector<kit::photos::Asset> EditorPreviewUseCases::placeholderAssets(std::size_t count) {
    std::vector<kit::photos::Asset> assets(count);
    for (std::size_t i = 0; i < count; ++i) {
        assets[i].localIdentifier = "preview-" + std::to_string(i);
        assets[i].mediaType = kit::photos::MediaType::image;
    }
    return assets;
}
