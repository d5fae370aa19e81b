#include "lumora/Scenes/Location/Map/LocationMapScene.h"

#include "di/Container.h"
#include "kit/location/LocationManager.h"
#include "kit/maps/view/TileService.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
#include "lumora/Scenes/Location/Map/LocationMapContext.h"
#include "lumora/Scenes/Location/Map/LocationMapController.h"
#include "lumora/Scenes/Location/Map/LocationMapRouter.h"
#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The one location setting there is: whether Lumora may use this computer's position. The answer
// replaces the remembered one, and the permission stream carries it to every screen.
void presentLocationSetting(kit::ui::ViewController& presenter,
                            std::shared_ptr<kit::location::LocationManager> manager) {
    auto alert = std::make_shared<kit::ui::AlertController>(text("LOCATION_SETTINGS_TITLE"),
                                                            text("LOCATION_SETTINGS_TEXT"));
    alert->addAction({text("CANCEL"), kit::ui::AlertActionStyle::cancel, {}});
    alert->addAction({text("LOCATION_SETTINGS_ALLOW"), kit::ui::AlertActionStyle::normal,
                      [manager] { manager->setAuthorized(true); }});
    presenter.present(alert, true);
}

}  // namespace

void registerLocationMapScene(di::Container& container) {
    container.autoRegister<LocationMapContext, LocationRepositoryType>(di::Scope::perRequest)
        .implements<LocationMapUseCases>();
    container
        .autoRegister<LocationMapViewModel, LocationMapUseCases,
                      LocationViewModel::EmbedScreenConfiguration, kit::services::UserDefaults>(
            di::Scope::perRequest,
            [](std::shared_ptr<LocationMapUseCases> context,
               std::shared_ptr<LocationViewModel::EmbedScreenConfiguration> configuration,
               std::shared_ptr<kit::services::UserDefaults> defaults) {
                return std::make_shared<LocationMapViewModel>(std::move(context), *configuration,
                                                              std::move(defaults));
            });
    container.registerScreen<LocationMapController>(
        "LocationMap", [](LocationMapController& controller, di::Container& from) {
            if (auto tiles = from.resolve<kit::maps::TileService>())
                controller.tileService = tiles.value();
            auto viewModel = from.resolve<LocationMapViewModel>();
            if (!viewModel) return;
            controller.viewModel = viewModel.value();
            // Not owning: the container lives as long as the process, longer than any screen.
            std::shared_ptr<di::Container> unowned(std::shared_ptr<void>(), &from);
            controller.router = std::make_unique<LocationMapRouter>(unowned, &controller);
            auto manager = from.resolve<kit::location::LocationManager>();
            if (!manager) return;
            std::weak_ptr<kit::ui::ViewController> weak = controller.weak_from_this();
            controller.openLocationSettings = [weak, manager = manager.value()] {
                if (auto screen = weak.lock()) presentLocationSetting(*screen, manager);
            };
        });
}
