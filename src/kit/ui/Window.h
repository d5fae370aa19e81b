// A top-level window holding a root view controller. Modal presentations stack above the root
// inside the window as full-window layers. Main thread only.
#pragma once

#include <QWidget>

#include "kit/ui/PresentationController.h"
#include "kit/ui/ViewController.h"

namespace kit::ui {

class Window : public QWidget {
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    ViewController* rootViewController() const { return root_.get(); }
    void setRootViewController(ViewControllerPtr root);
    // Shows the window and lets the root controller appear.
    void makeKeyAndVisible();

    TraitCollection traitCollection() const { return TraitCollection::forSize(size()); }

    // A new full-window layer above everything shown so far; the kit puts presented views in it.
    QWidget* addPresentationLayer();

private:
    ViewControllerPtr root_;
};

}  // namespace kit::ui
