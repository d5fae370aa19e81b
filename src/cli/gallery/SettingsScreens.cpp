#include "gallery/SettingsScreens.h"

namespace gallery {

void addSettingsScreens(kit::ui::Gallery&, SampleLibrary&) {}

}  // namespace gallery
