#include "lumora/Scenes/Location/List/LocationListScene.h"

#include "kit/ui/Storyboard.h"
#include "lumora/Scenes/Location/LocationSourcePlaceholderController.h"

void registerLocationListScene(di::Container&) {}

void registerLocationListScreens(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("LocationListController"), [] {
        return std::make_shared<LocationSourcePlaceholderController>();
    });
}
