/*
 * Maps each segue case to its identifier string and performs it. The preview passes its
 * configuration as the payload; the album list passes nothing.
 */
#include "lumora/Scenes/Location/Photos/LocationPhotosRouter.h"

namespace {

// Brings the lambdas' call operators into one type, so std::visit can take one lambda per
// alternative.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

QString LocationPhotosSegue::identifier() const {
    return std::visit(
        Overloaded{
            [](const ToPhotoLocationPreview&) { return QStringLiteral("toPhotoLocationPreview"); },
            [](const ToAlbumsList&) { return QStringLiteral("toAlbumsList"); }},
        request);
}

void LocationPhotosRouter::navigate(const Segue& segue) {
    std::visit(Overloaded{[&](const Segue::ToPhotoLocationPreview& preview) {
                              // identifier() visits the same request again to produce the matching
                              // string.
                              performSegue(segue.identifier(), preview.configuration);
                          },
                          [&](const Segue::ToAlbumsList&) { performSegue(segue.identifier()); }},
               segue.request);
}
