/*
 * Turns an editor segue into a call to the base router, naming it by the request type's
 * kIdentifier.
 */
#include "lumora/Scenes/Editor/EditorRouter.h"

QString EditorSegue::identifier() const {
    return std::visit(
        [](const auto& r) { return QString::fromLatin1(std::decay_t<decltype(r)>::kIdentifier); },
        request);
}

void EditorRouter::navigate(const Segue& segue) {
    // Performs the segue with the identifier and the configuration of whichever request is held.
    std::visit(
        [&](const auto& request) { performSegue(segue.identifier(), request.configuration); },
        segue.request);
}

void EditorRouter::toSettings() {
    performSegue(QStringLiteral("toSettings"));
}
