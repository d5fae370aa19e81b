// Registers the settings screen: its view model and the "Settings" screen.
// Main thread, while the container and the storyboard are being built.
#pragma once

namespace di {
class Container;
}
namespace kit::ui {
class Storyboard;
}

// The container must outlive every screen it completes (a router holds it without owning).
void registerSettingsScene(di::Container& container);
// The storyboard classes of the screen.
void registerSettingsScreens(kit::ui::Storyboard& storyboard);
