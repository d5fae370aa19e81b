// Registers the usage list source of the location screen: its context, view model and the
// "LocationList" screen. Main thread, while the container and the storyboard are being built.
#pragma once

namespace di {
class Container;
}
namespace kit::ui {
class Storyboard;
}

// The container must outlive every screen it completes (a router holds it without owning).
void registerLocationListScene(di::Container& container);
// The storyboard classes of the screen.
void registerLocationListScreens(kit::ui::Storyboard& storyboard);
