// Asks in the window whether Lumora may use the device's position: an alert over whatever the
// user sees last. Main thread only; the answer comes once the alert has gone.
#pragma once

#include <functional>

#include "kit/location/LocationManager.h"

namespace kit::ui {
class ViewController;
}

// `topController` names the controller to present on; with none the request is declined.
kit::location::PermissionPrompt alertLocationPermissionPrompt(
    std::function<kit::ui::ViewController*()> topController);
