// The gallery's screens of the photos source (with content, without, without access) and the photo
// preview in its states. Main thread only.
#pragma once

namespace kit::ui {
class Gallery;
}

namespace gallery {

class SampleLibrary;

// `library` must outlive the gallery's rendering.
void addLocationPhotosScreens(kit::ui::Gallery& gallery, SampleLibrary& library);
// The photo preview loading, with an address, with none found, and for a photo without location.
void addPhotoPreviewScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
