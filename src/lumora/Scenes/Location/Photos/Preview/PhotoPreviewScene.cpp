#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScene.h"

void registerPhotoPreviewScene(di::Container&) {}

void registerPhotoPreviewScreens(kit::ui::Storyboard&) {}
