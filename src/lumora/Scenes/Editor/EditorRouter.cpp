#include "lumora/Scenes/Editor/EditorRouter.h"

QString EditorSegue::identifier() const {
    switch (request.index()) {
        case 0:
            return QStringLiteral("toPhotoLibrary");
        case 1:
            return QStringLiteral("toSetLocation");
        default:
            return QStringLiteral("toFinish");
    }
}

void EditorRouter::navigate(const Segue& segue) {
    std::visit(
        [&](const auto& request) { performSegue(segue.identifier(), request.configuration); },
        segue.request);
}

void EditorRouter::toSettings() {
    performSegue(QStringLiteral("toSettings"));
}
