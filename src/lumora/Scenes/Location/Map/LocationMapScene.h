// Registers the map source: its context over the location repository, its view model from that
// context, the location screen's shared selection and the user defaults, and its screen under
// the tag "LocationMap" with its router. Main thread, while the container is built.
#pragma once

namespace di {
class Container;
}

// The screen gets the container's kit::maps::TileService when there is one; its "open settings"
// opens Lumora's settings page, where the use of this computer's position is switched.
void registerLocationMapScene(di::Container& container);
