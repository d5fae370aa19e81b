// Registers the location screen: its scene context (as the location use cases), its view model
// from the configuration the editor leaves in the container, the "Location" storyboard screen
// with its router. Main thread, while the container is being built.
#pragma once

namespace di {
class Container;
}

// The container must outlive every screen it completes (the router holds it without owning).
void registerLocationScene(di::Container& container);
