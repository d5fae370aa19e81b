// Modal presentation and dismissal between controllers in a window. Main thread only.
#pragma once

#include <functional>

#include "kit/ui/ViewController.h"

namespace kit::ui::detail {

void present(ViewController& source, ViewControllerPtr controller, bool animated,
             std::function<void()> completion);
void dismiss(ViewController& receiver, bool animated, std::function<void()> completion);
Window* windowOf(const ViewController& controller);

}  // namespace kit::ui::detail
