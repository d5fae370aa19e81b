// Stands in for a source of the location screen that has no screen of its own yet: a short
// note in the middle of the area. Main thread only.
#pragma once

#include "kit/ui/ViewController.h"

class QLabel;

class LocationSourcePlaceholderController : public kit::ui::ViewController {
public:
    QLabel* messageLabel() const { return label_; }

protected:
    void loadView() override;

private:
    QLabel* label_ = nullptr;
};
