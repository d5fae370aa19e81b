/*
 * Registers the gallery's three settings screens. Each builder makes a fresh app with whole access
 * and opens its window at the requested size. It then asks the editor's router for settings and
 * waits until the page has slid in and shows three table sections. Optionally it runs one action
 * and waits until something else is on top. When a step does not settle, it warns and returns the
 * window as it stands, so a half-ready screen still renders.
 */
#include "gallery/SettingsScreens.h"

#include "gallery/EditingScreens.h"
#include "gallery/SampleLibrary.h"
#include "gallery/ScreenSupport.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Settings/SettingsController.h"
#include "lumora/Scenes/Settings/SettingsViewModel.h"

namespace gallery {
namespace {

using kit::ui::Gallery;

// The settings page as the editor's gear button opens it; `then` may bring it further.
Gallery::Builder settingsScreen(SampleLibrary& library,
                                std::function<void(SettingsController&)> then = {}) {
    // library is captured by reference, which is why it must outlive the rendering. Each call of
    // the builder makes a new app, with an index of its own.
    return [&library, then](QSize size) -> std::unique_ptr<kit::ui::Window> {
        AppDelegate& app = library.app(SampleLibrary::Access::whole);
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        // Without an editor or a router, the window, possibly null, is returned as it is and no
        // warning is printed.
        if (!editor || !editor->router) return window;
        editor->router->toSettings();
        SettingsController* settings = nullptr;
        if (!settleUntil([&] {
                settings = topIn<SettingsController>(*window);
                // Slid fully in: the navigation takes no new screen while it moves.
                return settings && settings->isAppeared() && settings->view()->x() == 0 &&
                       settings->tableView() && settings->tableView()->sections().size() == 3;
            })) {
            warn("the settings page");
            return window;
        }
        if (then) {
            then(*settings);
            // Any top controller other than the settings page counts as done, so then must put
            // something over it.
            if (!settleUntil([&] { return topIn<kit::ui::ViewController>(*window) != settings; }))
                warn("the sheet over the settings");
        }
        return window;
    };
}

}  // namespace

void addSettingsScreens(Gallery& gallery, SampleLibrary& library) {
    gallery.addScreen(QStringLiteral("settings"), settingsScreen(library));
    gallery.addScreen(QStringLiteral("settings-share"),
                      settingsScreen(library, [](SettingsController& settings) {
                          settings.handle(SettingsViewModel::Action::shareApp);
                      }));
    gallery.addScreen(QStringLiteral("settings-about"),
                      settingsScreen(library, [](SettingsController& settings) {
                          // The about action is one of DesktopSettingsViewModel's, not
                          // SettingsViewModel's.
                          settings.handle(DesktopSettingsViewModel::Action::showAbout);
                      }));
}

}  // namespace gallery
