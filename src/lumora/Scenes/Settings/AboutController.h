// The "About" page of the settings: the version and the notices of the data Lumora is built on,
// as plain text that wraps and scrolls. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <string>

#include "kit/ui/ViewController.h"

class AboutController : public kit::ui::ViewController {
public:
    explicit AboutController(std::string text);

    QLabel* textLabel() const { return textLabel_; }

protected:
    void loadView() override;

private:
    std::string text_;
    QPointer<QLabel> textLabel_;
};
