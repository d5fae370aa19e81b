/*
 * Turns a segue kind into its identifier string, then performs the segue by that identifier.
 */
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryRouter.h"

QString PhotoLibrarySegue::identifier() const {
    switch (kind) {
        case Kind::toAlbumsList:
            return QStringLiteral("toAlbumsList");
    }
    return {};
}

void PhotoLibraryRouter::navigate(const Segue& segue) {
    performSegue(segue.identifier());
}
