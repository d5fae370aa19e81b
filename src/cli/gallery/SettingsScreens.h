// The gallery's screens of the settings screen. Main thread only.
#pragma once

namespace kit::ui {
class Gallery;
}

namespace gallery {

class SampleLibrary;

// `library` must outlive the gallery's rendering.
void addSettingsScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
