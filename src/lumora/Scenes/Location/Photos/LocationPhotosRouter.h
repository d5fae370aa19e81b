// The photos source's navigation: the preview of a photo, with what to do with its location, and
// the album list. Main thread only.
#pragma once

#include <QString>
#include <variant>

#include "lumora/Routing/Router.h"
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewViewModel.h"

struct LocationPhotosSegue {
    struct ToPhotoLocationPreview {
        PhotoPreviewViewModel::Configuration configuration;
    };
    struct ToAlbumsList {};

    static LocationPhotosSegue toPhotoLocationPreview(
        PhotoPreviewViewModel::Configuration configuration) {
        return {ToPhotoLocationPreview{std::move(configuration)}};
    }
    static LocationPhotosSegue toAlbumsList() { return {ToAlbumsList{}}; }

    // "toPhotoLocationPreview" or "toAlbumsList".
    QString identifier() const;

    std::variant<ToPhotoLocationPreview, ToAlbumsList> request;
};

class LocationPhotosRouter final : public Router<LocationPhotosSegue> {
public:
    using Router::Router;
    // The album list takes no payload: it reports its choice through the selected album.
    void navigate(const Segue& segue) override;
};
