// Asks in the window which folders make up the photo library: the Pictures folder, a folder the
// user picks, or none. The library may ask from any thread; the alert is shown on `main` and the
// answer given once the user has chosen. $LUMORA_LIBRARY_DIR answers without asking, for runs
// without a screen.
#pragma once

#include <functional>
#include <memory>

#include "kit/photos/Authorization.h"
#include "kit/ui/FolderChooser.h"
#include "rx/Scheduler.h"

namespace kit::photos {
class PhotoLibrary;
}
namespace kit::ui {
class ViewController;
}

// `topController` names the controller to present on; with none the request is declined.
kit::photos::FolderPrompt alertFolderPrompt(std::function<kit::ui::ViewController*()> topController,
                                            kit::ui::FolderChooser chooser = kit::ui::chooseFolders,
                                            rx::SchedulerPtr main = nullptr);

// The library's folders chosen again, from a screen that lacks access: the same choice as the first
// time, shown over `from`; a new grant replaces the old one, "Don't Allow" leaves it as it is.
// `applied` runs on the library's thread once a new grant has taken effect.
void presentLibraryFoldersChoice(
    kit::ui::ViewController& from, std::shared_ptr<kit::photos::PhotoLibrary> library,
    kit::ui::FolderChooser chooser = kit::ui::chooseFolders,
    std::function<void(kit::photos::AuthorizationStatus)> applied = {});
