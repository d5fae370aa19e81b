#include "lumora/Scenes/Location/Photos/LocationPhotosScene.h"

#include "kit/ui/Storyboard.h"
#include "lumora/Scenes/Location/LocationSourcePlaceholderController.h"

void registerLocationPhotosScene(di::Container&) {}

void registerLocationPhotosScreens(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("LocationPhotosController"), [] {
        return std::make_shared<LocationSourcePlaceholderController>();
    });
}
