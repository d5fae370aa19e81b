// The gallery's editing screens: the editor in each state, the photo grid over a sample library
// (selection, limited access, no access, nothing to show) and the album list. Main thread only.
#pragma once

namespace kit::ui {
class Gallery;
}

namespace gallery {

class SampleLibrary;

// `library` must outlive the gallery's rendering.
void addEditingScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
