/*
 * Builds the library's folder prompt as a three-choice alert: the whole library, folders picked
 * with a chooser, or decline. The prompt moves to the main scheduler, looks up the top controller
 * and calls ask. The re-choice path reuses ask over a given screen and applies only a grant that
 * is not declined. An empty FolderGrant is the reply whenever the user declines, or no screen,
 * chooser or folder is there.
 */
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"

#include <cstdlib>
#include <memory>

#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
#include "rx/MainScheduler.h"

namespace {

using kit::photos::FolderGrant;

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

void ask(kit::ui::ViewController* top, const kit::ui::FolderChooser& chooser,
         const std::function<void(FolderGrant)>& reply) {
    auto alert = std::make_shared<kit::ui::AlertController>(text("PHOTO_ACCESS_TITLE"),
                                                            text("PHOTO_ACCESS_TEXT"));
    alert->addAction({text("PHOTO_ACCESS_ALL"), kit::ui::AlertActionStyle::normal, [reply] {
                          reply(FolderGrant{FolderGrant::Scope::wholeLibrary, {}});
                      }});
    // The alert's handlers run after it has gone, so the dialog opens over the screen beneath.
    std::weak_ptr<kit::ui::ViewController> weakTop = top->weak_from_this();
    alert->addAction(
        {text("PHOTO_ACCESS_SELECT"), kit::ui::AlertActionStyle::normal, [reply, chooser, weakTop] {
             // The screen is locked only when the button is tapped, because it may have gone while
             // the alert was up.
             auto screen = weakTop.lock();
             if (!screen || !chooser) {
                 reply(FolderGrant{});
                 return;
             }
             chooser(screen->view(), text("PHOTO_ACCESS_CHOOSE_TITLE"),
                     [reply](std::vector<std::filesystem::path> folders) {
                         // A cancelled or empty pick counts as declining.
                         if (folders.empty()) {
                             reply(FolderGrant{});
                         } else {
                             reply(FolderGrant{FolderGrant::Scope::selectedFolders,
                                               std::move(folders)});
                         }
                     });
         }});
    alert->addAction({text("PHOTO_ACCESS_DENY"), kit::ui::AlertActionStyle::cancel,
                      [reply] { reply(FolderGrant{}); }});
    // Shown animated; the reply comes from whichever action the user taps.
    top->present(alert, true);
}

}  // namespace

kit::photos::FolderPrompt alertFolderPrompt(std::function<kit::ui::ViewController*()> topController,
                                            kit::ui::FolderChooser chooser, rx::SchedulerPtr main) {
    return [topController = std::move(topController), chooser = std::move(chooser),
            main = std::move(main)](std::function<void(FolderGrant)> reply) {
        // A non-empty LUMORA_LIBRARY_DIR hands the request to the headless prompt without showing
        // anything.
        if (const char* folder = std::getenv("LUMORA_LIBRARY_DIR"); folder && *folder) {
            kit::photos::headlessFolderPrompt()(std::move(reply));
            return;
        }
        // The scheduler is resolved on each request, not when the prompt is built.
        const rx::SchedulerPtr scheduler = main ? main : rx::mainScheduler();
        scheduler->schedule([topController, chooser, reply = std::move(reply)] {
            // The top controller is looked up on the main thread at the moment of asking.
            kit::ui::ViewController* top = topController ? topController() : nullptr;
            if (!top) {
                reply(FolderGrant{});
                return;
            }
            ask(top, chooser, reply);
        });
    };
}

void presentLibraryFoldersChoice(kit::ui::ViewController& from,
                                 std::shared_ptr<kit::photos::PhotoLibrary> library,
                                 kit::ui::FolderChooser chooser,
                                 std::function<void(kit::photos::AuthorizationStatus)> applied) {
    // Without a library, no alert is shown.
    if (!library) return;
    std::weak_ptr<kit::photos::PhotoLibrary> weak = library;
    // Only a real grant replaces the old one; declining, or a library that is already destroyed,
    // changes nothing and `applied` never runs.
    ask(&from, chooser, [weak, applied = std::move(applied)](FolderGrant grant) {
        auto library = weak.lock();
        if (library && grant.scope != FolderGrant::Scope::declined)
            library->changeFolderGrant(std::move(grant), applied);
    });
}
