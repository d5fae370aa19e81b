// Registers the finish screen: its view model from the configuration the opener left in the
// container, and the rating helper when the container offers one. Main thread.
#pragma once

namespace di {
class Container;
}

void registerFinishScene(di::Container& container);
