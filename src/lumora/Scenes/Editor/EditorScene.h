// Registers the editor: its scene context (as the editor's use cases), its view model and the
// "Editor" storyboard screen with its router. Main thread, while the container is being built.
#pragma once

namespace di {
class Container;
}

// The container must outlive every screen it completes (the router holds it without owning).
void registerEditorScene(di::Container& container);
