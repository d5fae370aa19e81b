/*
 * Maps a smart album subtype to its title: five subtypes get a string looked up by key in the
 * app's string tables, and every other subtype falls back to the photo library's own title.
 */
#include "lumora/Platform/PhotoLibrary/SmartAlbumTitles.h"

#include "kit/ui/Strings.h"

std::optional<std::string> localizedSmartAlbumTitle(kit::photos::CollectionSubtype subtype) {
    using kit::photos::CollectionSubtype;
    switch (subtype) {
        case CollectionSubtype::smartAlbumUserLibrary:
            return kit::ui::localized("SMART_ALBUM_RECENTS");
        case CollectionSubtype::smartAlbumRAW:
            return kit::ui::localized("SMART_ALBUM_RAW");
        case CollectionSubtype::smartAlbumVideos:
            return kit::ui::localized("SMART_ALBUM_VIDEOS");
        case CollectionSubtype::smartAlbumRecentlyAdded:
            return kit::ui::localized("SMART_ALBUM_RECENTLY_ADDED");
        case CollectionSubtype::smartAlbumScreenshots:
            return kit::ui::localized("SMART_ALBUM_SCREENSHOTS");
        default:
            // Subtypes without an app string keep the library's title, including an empty optional
            // if the library has none.
            return kit::photos::smartAlbumTitle(subtype);
    }
}
