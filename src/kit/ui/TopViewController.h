// The top-most visible controller of a hierarchy, for actions that must reach whatever the
// user sees last. Main thread only.
#pragma once

#include "kit/ui/ViewController.h"

namespace kit::ui {

// From `start` (null gives null): a navigation controller is replaced by its visible
// controller, otherwise a presenting controller by what it presents, otherwise a controller
// with children by its first child, until none applies.
ViewController* topViewController(ViewController* start);

}  // namespace kit::ui
