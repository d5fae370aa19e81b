// The gallery's editing screens: the editor in each state, the photo grid over a sample library
// (selection, limited access, no access, nothing to show) and the album list. Main thread only.
#pragma once

#include <QSize>
#include <memory>

class AppDelegate;

namespace kit::ui {
class Gallery;
class Window;
}  // namespace kit::ui

namespace gallery {

class SampleLibrary;

// The app's window from its storyboard over `delegate`'s container, shown offscreen; null (with a
// message) when the storyboard cannot be loaded.
std::unique_ptr<kit::ui::Window> appWindow(AppDelegate& delegate, QSize size);

// `library` must outlive the gallery's rendering.
void addEditingScreens(kit::ui::Gallery& gallery, SampleLibrary& library);

}  // namespace gallery
