// Registers the photos source of the location screen: its context, view model, the "LocationPhotos"
// screen and its router. Main thread, while the container and the storyboard are being built.
#pragma once

namespace di {
class Container;
}
namespace kit::ui {
class Storyboard;
}

// The container must outlive every screen it completes (a router holds it without owning).
void registerLocationPhotosScene(di::Container& container);
// The storyboard classes of the screen.
void registerLocationPhotosScreens(kit::ui::Storyboard& storyboard);
