// Hosts a painted view inside a storyboard screen. Made only by the storyboard, with an empty
// root; the screen that embeds it hands over the real root view. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "kit/ui/ViewController.h"

namespace kit::ui {
class Storyboard;
}

class AnyViewHosting : public kit::ui::ViewController {
    struct StoryboardOnly {
        explicit StoryboardOnly() = default;
    };

public:
    explicit AnyViewHosting(StoryboardOnly);

    // Registers the class under its own name, the only way to make one.
    static void registerWith(kit::ui::Storyboard& storyboard);

    // Takes ownership; replaces (and deletes) the earlier root. The view follows the root's
    // size hint.
    void setRootView(QWidget* rootView);
    QWidget* rootView() const { return rootView_; }

protected:
    void loadView() override;

private:
    QPointer<QWidget> rootView_;
};
