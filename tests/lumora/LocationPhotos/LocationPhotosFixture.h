// The photos source over the grid's real library on virtual time: besides "Trip" (no located
// photo) and "Located" (one), a "Mixed" album whose located and unlocated photos alternate, and
// the location screen's selection as the source sets it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PhotoGrid/GridFixture.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosContext.h"
#include "lumora/Scenes/Location/Photos/LocationPhotosViewModel.h"
#include "rx/BehaviorSubject.h"
#include "rx/PublishSubject.h"

namespace location_photos_test {

using photo_grid_test::Latest;

// Identities of one section list's photos, or none when there is no section.
std::optional<std::vector<std::string>> shown(const std::vector<LocationPhotosSection>& sections);

// Use cases whose answers the test releases, to place them in virtual time.
class ScriptedUseCases : public LocationPhotosUseCases {
public:
    rx::Observable<PhotoLibraryPermission> photoLibraryAuthorization() const override {
        return permission.asObservable();
    }
    rx::Observable<kit::photos::AssetCollection> selectedCollection() const override {
        return rx::Observable<kit::photos::AssetCollection>::just({});
    }
    rx::Observable<FetchResultCollection> collectionAssets(
        const kit::photos::AssetCollection&) const override {
        return fetches.asObservable();
    }
    rx::Single<AssetImagePtr> image(const kit::photos::Asset&,
                                    kit::photos::PixelSize) const override {
        return rx::Single<AssetImagePtr>::just(nullptr);
    }
    rx::Single<std::vector<AssetImagePtr>> images(const std::vector<kit::photos::Asset>&,
                                                  kit::photos::PixelSize) const override {
        return rx::Single<std::vector<AssetImagePtr>>::just({});
    }

    rx::BehaviorSubject<PhotoLibraryPermission> permission{PhotoLibraryPermission::notAsk};
    rx::PublishSubject<FetchResultCollection> fetches;
};

class LocationPhotosTest : public photo_grid_test::GridTest {
protected:
    void SetUp() override;

    void openWith(kit::photos::FolderGrant grant);
    std::shared_ptr<LocationPhotosViewModel> makeViewModel();
    std::string identity(const std::filesystem::path& file) {
        return assetFor(file).localIdentifier;
    }

    // Newest first: mixed[3] (no location), mixed[2] (Sydney), mixed[1] (none), mixed[0] (Paris),
    // all dated September 2023, after the "Located" photo of August.
    std::filesystem::path mixedFolder;
    std::vector<std::filesystem::path> mixed;

    std::shared_ptr<LocationPhotosContext> photosContext;
    std::vector<Location> selections;
};

}  // namespace location_photos_test
