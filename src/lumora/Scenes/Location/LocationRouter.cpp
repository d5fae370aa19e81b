/*
 * Turns a LocationSegue into a segue call: whichever request the variant holds supplies both the
 * identifier string and the configuration passed to performSegue.
 */
#include "lumora/Scenes/Location/LocationRouter.h"

QString LocationSegue::identifier() const {
    return std::visit(
        [](const auto& r) { return QString::fromLatin1(std::decay_t<decltype(r)>::kIdentifier); },
        request);
}

void LocationRouter::navigate(const Segue& segue) {
    std::visit(
        [&](const auto& request) { performSegue(segue.identifier(), request.configuration); },
        segue.request);
}
