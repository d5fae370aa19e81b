#include "lumora/Scenes/Location/LocationRouter.h"

QString LocationSegue::identifier() const {
    switch (request.index()) {
        case 0:
            return QStringLiteral("toLocationMap");
        case 1:
            return QStringLiteral("toLocationList");
        case 2:
            return QStringLiteral("toLocationPhotos");
        default:
            return QStringLiteral("toFinish");
    }
}

void LocationRouter::navigate(const Segue& segue) {
    std::visit(
        [&](const auto& request) { performSegue(segue.identifier(), request.configuration); },
        segue.request);
}
