// Registers the photo preview: its context, view model and the "PhotoPreview" screen.
// Main thread, while the container and the storyboard are being built.
#pragma once

namespace di {
class Container;
}
namespace kit::ui {
class Storyboard;
}

// The container must outlive every screen it completes (a router holds it without owning).
void registerPhotoPreviewScene(di::Container& container);
// The storyboard classes of the screen.
void registerPhotoPreviewScreens(kit::ui::Storyboard& storyboard);
