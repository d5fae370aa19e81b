#include "gallery/LocationListScreens.h"

namespace gallery {

void addLocationListScreens(kit::ui::Gallery&, SampleLibrary&) {}

}  // namespace gallery
