#include "gallery/LocationPhotosScreens.h"

namespace gallery {

void addLocationPhotosScreens(kit::ui::Gallery&, SampleLibrary&) {}

}  // namespace gallery
