// Registers the album list: its context over the two photo library repositories, its view
// model, and the "AlbumsList" storyboard screen. Main thread, while the container is built.
#pragma once

namespace di {
class Container;
}

void registerAlbumsListScene(di::Container& container);
