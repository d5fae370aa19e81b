// The gallery's location screens: the location screen with each source, the map with its pin,
// menu, return-to-pin button, three map types and the permission alert, the search in its
// states, and the confirmation and failure alerts. Main thread only.
#pragma once

namespace kit::ui {
class Gallery;
}

namespace gallery {

class SampleLibrary;

// `library` must outlive the gallery's rendering.
void addLocationScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
