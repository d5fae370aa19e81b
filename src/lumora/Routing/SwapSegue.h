// Replaces the controller embedded in a container screen by the destination, in place, with a
// cross-fade. Main thread only.
#pragma once

#include "kit/ui/StoryboardSegue.h"

class SwapSegue : public kit::ui::StoryboardSegue {
public:
    using StoryboardSegue::StoryboardSegue;

    static constexpr double kDuration = 0.3;

    // The outgoing controller is the source's first child, or the source itself when it has
    // none. An outgoing controller without a parent leaves the screen as it was.
    void perform() override;
};
