// The app's first screen until the real screens arrive: the name of the app on a plain page.
// Main thread only.
#pragma once

#include "kit/ui/ViewController.h"

class PlaceholderController : public kit::ui::ViewController {
public:
    void viewDidLoad() override;

protected:
    void loadView() override;
};
