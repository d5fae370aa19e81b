#include "lumora/Platform/Location/LocationPermissionPrompt.h"

#include <memory>

#include "kit/ui/AlertController.h"

kit::location::PermissionPrompt alertLocationPermissionPrompt(
    std::function<kit::ui::ViewController*()> topController) {
    return [topController = std::move(topController)](std::function<void(bool)> reply) {
        kit::ui::ViewController* top = topController ? topController() : nullptr;
        if (!top) {
            reply(false);
            return;
        }
        auto alert = std::make_shared<kit::ui::AlertController>(
            QStringLiteral("Allow Lumora to use your location?"),
            QStringLiteral("Lumora shows where you are on the map, so that you can give photos "
                           "the place you are at. You can change this in Settings."));
        alert->addAction({QStringLiteral("Don't Allow"), kit::ui::AlertActionStyle::cancel,
                          [reply] { reply(false); }});
        alert->addAction({QStringLiteral("Allow While Using Lumora"),
                          kit::ui::AlertActionStyle::normal, [reply] { reply(true); }});
        top->present(alert, true);
    };
}
