// State behind a ViewController, shared by the kit's containers. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "kit/ui/NavigationItem.h"
#include "kit/ui/PresentationController.h"
#include "kit/ui/Transitioning.h"
#include "kit/ui/ViewController.h"

namespace kit::ui::detail {

enum class Appearance { disappeared, appearing, appeared, disappearing };

// One live modal presentation, kept by the presented controller.
struct Presentation {
    QPointer<QWidget> container;
    ModalPresentationStyle style = ModalPresentationStyle::fullScreen;
    bool dismissing = false;
    std::shared_ptr<AnimatedTransitioning> animator;
    // Gets the keyboard back when the presentation ends.
    QPointer<QWidget> previousFocus;
};

struct ViewControllerPrivate {
    explicit ViewControllerPrivate(ViewController& owner) : q(owner) {}
    static ViewControllerPrivate& of(ViewController& vc) { return *vc.d_; }
    static const ViewControllerPrivate& of(const ViewController& vc) { return *vc.d_; }

    ViewController& q;
    QPointer<QWidget> view;
    NavigationItem navigationItem;
    ViewController* parent = nullptr;
    std::vector<ViewControllerPtr> children;

    ViewControllerPtr presented;
    ViewController* presenting = nullptr;
    std::unique_ptr<Presentation> presentation;
    ModalPresentationStyle style = ModalPresentationStyle::fullScreen;
    std::shared_ptr<TransitioningDelegate> transitioningDelegate;
    std::unique_ptr<PresentationController> presentationController;

    QSize preferredContentSize;
    Window* window = nullptr;  // set on a window's root controller only
    std::shared_ptr<Storyboard> storyboard;
    QString storyboardTag;

    Appearance appearance = Appearance::disappeared;
    bool appearanceAnimated = false;
};

// The outermost container of a controller.
ViewController* rootAncestor(ViewController* controller);

}  // namespace kit::ui::detail
