/*
 * Maps the smart album subtypes to their display titles. Regular albums, the any subtype and any
 * unlisted value get no title.
 */
#include "kit/photos/AssetCollection.h"

namespace kit::photos {

std::optional<std::string> smartAlbumTitle(CollectionSubtype subtype) {
    switch (subtype) {
        case CollectionSubtype::smartAlbumUserLibrary:
            return "Recents";
        case CollectionSubtype::smartAlbumRAW:
            return "RAW";
        case CollectionSubtype::smartAlbumVideos:
            return "Videos";
        case CollectionSubtype::smartAlbumRecentlyAdded:
            return "Recently Added";
        case CollectionSubtype::smartAlbumScreenshots:
            return "Screenshots";
        default:
            return std::nullopt;
    }
}

}  // namespace kit::photos
