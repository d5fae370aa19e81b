/*
 * Registers the settings screen with the dependency container and the storyboard. When the
 * container completes a controller, it optionally resolves the view model, opener, defaults,
 * keychain, photo library and map, location and analytics services. It then wires them into
 * closures in the controller's environment, so addresses and mail details are read fresh on each
 * use. A desktop view model is always built, even from missing services. The photo-folder choice
 * is wired only when a photo library resolved.
 */
#include "lumora/Scenes/Settings/SettingsScene.h"

#include "di/Container.h"
#include "kit/location/LocationManager.h"
#include "kit/maps/view/TileService.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/services/AnalyticsClient.h"
#include "kit/services/Keychain.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/FolderChooser.h"
#include "kit/ui/Storyboard.h"
#include "lumora/Analytics/DeviceIdentifier.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"
#include "lumora/Scenes/Settings/DesktopSettingsContext.h"
#include "lumora/Scenes/Settings/SettingsController.h"

namespace {

// Turns a failed resolution into a null pointer, so a missing service turns its feature off
// instead of failing the screen.
template <class T>
std::shared_ptr<T> optional(di::Container& container) {
    auto resolved = container.resolve<T>();
    return resolved ? resolved.value() : nullptr;
}

}  // namespace

void registerSettingsScene(di::Container& container) {
    // A new view model per request, so each screen gets its own rows and action relay.
    container.registerFactory<SettingsViewModel>(
        di::Scope::perRequest, [](di::Resolver&) { return std::make_shared<SettingsViewModel>(); });
    // The desktop opens links; a test registers an opener of its own to see them.
    if (!container.isRegistered<kit::ui::UrlOpener>())
        container.registerInstance(std::make_shared<kit::ui::UrlOpener>());
    container.registerScreen<SettingsController>(
        "Settings", [](SettingsController& controller, di::Container& from) {
            if (auto viewModel = from.resolve<SettingsViewModel>())
                controller.viewModel = viewModel.value();
            if (auto opener = optional<kit::ui::UrlOpener>(from))
                controller.environment.opener = *opener;
            auto defaults = optional<kit::services::UserDefaults>(from);
            // Without defaults every address keeps its built-in value.
            controller.environment.addresses = [defaults] {
                return defaults ? SettingsAddresses::fromDefaults(*defaults) : SettingsAddresses{};
            };
            auto keychain = optional<kit::services::Keychain>(from);
            // Without a keychain the mail carries an empty device identifier.
            controller.environment.mailDetails = [keychain] {
                return SupportMailDetails::current(keychain ? deviceIdentifier(*keychain)
                                                            : std::string{});
            };

            auto library = optional<kit::photos::PhotoLibrary>(from);
            controller.desktopViewModel = std::make_shared<DesktopSettingsViewModel>(
                std::make_shared<DesktopSettingsContext>(DesktopSettingsContext::Services{
                    defaults, library, optional<kit::maps::TileService>(from),
                    optional<kit::location::LocationManager>(from),
                    optional<kit::services::AnalyticsClient>(from)}));
            // Without a photo library choosePhotoFolders stays empty and the controller ignores
            // that action.
            if (!library) return;
            auto chooser = optional<kit::ui::FolderChooser>(from);
            controller.environment.choosePhotoFolders =
                [library, chooser](kit::ui::ViewController& presenter, std::function<void()> done) {
                    // The reported authorization status is ignored; any completion counts as done.
                    presentLibraryFoldersChoice(
                        presenter, library, chooser ? *chooser : kit::ui::chooseFolders,
                        [done](kit::photos::AuthorizationStatus) { done(); });
                };
        });
}

void registerSettingsScreens(kit::ui::Storyboard& storyboard) {
    storyboard.registerControllerClass(QStringLiteral("SettingsController"),
                                       [] { return std::make_shared<SettingsController>(); });
}
