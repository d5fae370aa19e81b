/*
 * Holds the three repositories given at construction and returns them through the holder
 * interfaces that the preview's use cases are built on. The getters hand out shared pointers, so
 * callers share ownership with the context.
 */
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewContext.h"

PhotoPreviewContext::PhotoPreviewContext(
    std::shared_ptr<PhotoLibraryRepositoryType> photoLibraryRepository,
    std::shared_ptr<GeocoderRepositoryType> geocoderRepository,
    std::shared_ptr<MapSnapshotterRepositoryType> mapSnapshotterRepository)
    : photoLibraryRepository_(std::move(photoLibraryRepository)),
      geocoderRepository_(std::move(geocoderRepository)),
      mapSnapshotterRepository_(std::move(mapSnapshotterRepository)) {}

std::shared_ptr<PhotoLibraryRepositoryType> PhotoPreviewContext::photoLibraryRepository() const {
    return photoLibraryRepository_;
}

std::shared_ptr<GeocoderRepositoryType> PhotoPreviewContext::geocoderRepository() const {
    return geocoderRepository_;
}

std::shared_ptr<MapSnapshotterRepositoryType> PhotoPreviewContext::mapSnapshotterRepository()
    const {
    return mapSnapshotterRepository_;
}
