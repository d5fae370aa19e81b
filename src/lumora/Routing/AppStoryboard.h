// The app's storyboard: the bundled description of its scenes and segues, with the segue and
// controller classes it names registered. Main thread only.
#pragma once

#include <QString>
#include <memory>

namespace di {
class Container;
}
namespace kit::ui {
class Storyboard;
}

// Segue classes by the names storyboards use: PresentFromTopSegue, PresentFromBottomSegue,
// PresentFromRightSegue (edge sheets) and SwapSegue; and the AnyViewHosting controller class.
void registerNavigationClasses(kit::ui::Storyboard& storyboard);

// The bundled storyboard with every class it names registered. The container (not owned, may
// be null) completes each screen the storyboard makes and must outlive them. Null with *error
// set only when the bundled description is broken.
std::shared_ptr<kit::ui::Storyboard> loadAppStoryboard(di::Container* container,
                                                       QString* error = nullptr);
