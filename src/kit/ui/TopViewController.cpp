/*
 * Walks down from start, preferring a navigation controller's visible controller, then a presented
 * controller, then the first child, and returns the first controller where none applies; a
 * navigation controller without a visible controller is returned itself.
 */
#include "kit/ui/TopViewController.h"

#include "kit/ui/NavigationController.h"

namespace kit::ui {

ViewController* topViewController(ViewController* start) {
    ViewController* current = start;
    while (current) {
        if (auto* nav = dynamic_cast<NavigationController*>(current)) {
            ViewController* visible = nav->visibleViewController();
            if (!visible) return nav;
            current = visible;
        } else if (ViewController* presented = current->presentedViewController()) {
            current = presented;
        } else if (!current->children().empty()) {
            current = current->children().front().get();
        } else {
            return current;
        }
    }
    return nullptr;
}

}  // namespace kit::ui
