/*
 * Builds the prompt function the location manager calls when it needs an answer. Each call
 * presents a two-button alert on the controller that the supplied function returns, and the chosen
 * button's answer goes back through the reply callback.
 */
#include "lumora/Platform/Location/LocationPermissionPrompt.h"

#include <memory>

#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"

kit::location::PermissionPrompt alertLocationPermissionPrompt(
    std::function<kit::ui::ViewController*()> topController) {
    return [topController = std::move(topController)](std::function<void(bool)> reply) {
        kit::ui::ViewController* top = topController ? topController() : nullptr;
        // With no controller to present on, the reply comes at once, so the caller is never left
        // waiting.
        if (!top) {
            reply(false);
            return;
        }
        const auto text = [](const char* key) {
            return QString::fromStdString(kit::ui::localized(key));
        };
        auto alert = std::make_shared<kit::ui::AlertController>(text("LOCATION_PERMISSION_TITLE"),
                                                                text("LOCATION_PERMISSION_TEXT"));
        // Deny answers false and is given the cancel style; Allow answers true. Each action holds
        // its own copy of the reply callback.
        alert->addAction({text("LOCATION_PERMISSION_DENY"), kit::ui::AlertActionStyle::cancel,
                          [reply] { reply(false); }});
        alert->addAction({text("LOCATION_PERMISSION_ALLOW"), kit::ui::AlertActionStyle::normal,
                          [reply] { reply(true); }});
        top->present(alert, true);
    };
}
