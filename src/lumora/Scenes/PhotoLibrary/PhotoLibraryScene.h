// Registers the photo grid: its context over the two photo-library repositories, its view model
// from that context and the configuration the opener left in the container, and its screen
// under the tag "PhotoLibrary" with its router. Main thread, while the container is built.
#pragma once

#include "kit/ui/FolderChooser.h"

namespace di {
class Container;
}

// When the container holds the photo library, the screen's add-folders button asks `chooser`
// for folders and adds them to a limited grant.
void registerPhotoLibraryScene(di::Container& container,
                               kit::ui::FolderChooser chooser = kit::ui::chooseFolders);
