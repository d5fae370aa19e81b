// Registers the photo grid: its context over the two photo-library repositories, its view model
// from that context and the configuration the opener left in the container, and its screen
// under the tag "PhotoLibrary" with its router. Main thread, while the container is built.
#pragma once

namespace di {
class Container;
}

void registerPhotoLibraryScene(di::Container& container);
