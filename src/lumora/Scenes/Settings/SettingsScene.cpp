#include "lumora/Scenes/Settings/SettingsScene.h"

void registerSettingsScene(di::Container&) {}

void registerSettingsScreens(kit::ui::Storyboard&) {}
