// The photo preview's scene context: the photo library, the geocoder and the map snapshotter,
// offered only as the three use cases the preview needs. Same threading as the repositories.
#pragma once

#include <memory>

#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"

class PhotoPreviewContext final : public PhotoPreviewUseCases,
                                  public GenerateMapSnapshotFromHolder,
                                  public GetAddressByLocationFromHolder,
                                  public GetImageForAssetFromHolder {
public:
    PhotoPreviewContext(std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository,
                        std::shared_ptr<GeocoderRepositoryType> geocoderRepository,
                        std::shared_ptr<MapSnapshotterRepositoryType> mapSnapshotterRepository);

    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository() const override;
    std::shared_ptr<GeocoderRepositoryType> geocoderRepository() const override;
    std::shared_ptr<MapSnapshotterRepositoryType> mapSnapshotterRepository() const override;

private:
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository_;
    std::shared_ptr<GeocoderRepositoryType> geocoderRepository_;
    std::shared_ptr<MapSnapshotterRepositoryType> mapSnapshotterRepository_;
};
