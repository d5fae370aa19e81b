// What the gallery's screen builders share: waiting for a screen to reach its state on the
// gallery's virtual clock, and finding the screens of a window. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/Window.h"

class AppDelegate;
class EditorController;

namespace gallery {

// Runs queued work, the library's answers and the animations (on the gallery's virtual clock)
// until `ready` holds; false when it never does.
bool settleUntil(const std::function<bool()>& ready);

void warn(const char* screen);

EditorController* editorIn(kit::ui::Window& window);

template <class Controller>
Controller* topIn(kit::ui::Window& window) {
    return dynamic_cast<Controller*>(kit::ui::topViewController(window.rootViewController()));
}

// Waits for the library to answer its grant, then its newest photos.
std::vector<kit::photos::Asset> newestPhotos(AppDelegate& app, std::size_t count);

}  // namespace gallery
