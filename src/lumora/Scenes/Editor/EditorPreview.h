// Use cases that let the editor be shown in any state without a photo library, for the gallery
// and screenshots: thumbnails come from a given list and edits never finish. Thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "lumora/Scenes/Editor/EditorContext.h"

class EditorPreviewUseCases final : public EditorUseCases {
public:
    // Asset i gets images[i % images.size()]; with no images every request fails.
    explicit EditorPreviewUseCases(std::vector<AssetImagePtr> images);

    rx::Single<AssetImagePtr> image(const kit::photos::Asset& asset,
                                    kit::photos::PixelSize targetSize) const override;
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<kit::photos::Asset>& assets,
                                                  kit::photos::PixelSize targetSize) const override;
    // Never finish, so a started edit keeps the editor processing.
    rx::Completable copyWithoutLocation(std::vector<kit::photos::Asset> assets) const override;
    rx::Completable setCreationDate(std::chrono::system_clock::time_point date,
                                    std::vector<kit::photos::Asset> assets) const override;
    // No hand-off is ever pending.
    rx::Observable<OptionalOpeningAction> observeSharedAssets() const override;
    void setSharedAssetsConsumed(const OpeningLinkHandler::Action&) const override {}
    rx::Single<std::vector<kit::photos::Asset>> getAssets(
        std::vector<SharedImageInfo> infos) const override;

    // `count` placeholder assets to send as EditorFeature::AssetsSelected.
    static std::vector<kit::photos::Asset> placeholderAssets(std::size_t count);

private:
    std::vector<AssetImagePtr> images_;
};
