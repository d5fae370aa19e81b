// The gallery's screens of the usage list source: recent and favourite places, the empty list, the
// swipe actions. Main thread only.
#pragma once

namespace kit::ui {
class Gallery;
}

namespace gallery {

class SampleLibrary;

// `library` must outlive the gallery's rendering.
void addLocationListScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
