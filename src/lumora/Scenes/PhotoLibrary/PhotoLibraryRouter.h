// The photo grid's navigation: opening the album list. Main thread only.
#pragma once

#include <QString>

#include "lumora/Routing/Router.h"

struct PhotoLibrarySegue {
    enum class Kind { toAlbumsList };
    Kind kind = Kind::toAlbumsList;

    QString identifier() const;
};

class PhotoLibraryRouter : public Router<PhotoLibrarySegue> {
public:
    using Router::Router;
    // The album list takes no payload: it reports its choice through the selected album.
    void navigate(const Segue& segue) override;
};
