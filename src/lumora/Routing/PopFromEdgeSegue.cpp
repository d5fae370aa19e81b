/*
 * Performs an edge-sheet segue. perform gets a fresh animator through the makeAnimator hook,
 * installs the segue as the destination's transitioning and presentation delegate, and presents.
 * The kit then asks the two animationController methods, which both return that same animator, so
 * the slide-in and slide-out share one dimming view. Subclasses only pick the animator.
 */
#include "lumora/Routing/PopFromEdgeSegue.h"

void PopFromEdgeSegue::perform() {
    // The animator is made before the null checks, so animator() is set after any perform, even
    // one that presents nothing.
    animator_ = makeAnimator();
    auto destination = destinationPtr();
    auto source = sourcePtr();
    if (!destination || !source) return;
    // shared_from_this throws std::bad_weak_ptr if no std::shared_ptr owns the segue.
    destination->setTransitioningDelegate(shared_from_this());
    // A sheet closes with Escape as with a tap on its backdrop.
    destination->presentationController().setDismissesOnEscape(true);
    destination->presentationController().setDelegate(
        std::static_pointer_cast<kit::ui::PresentationControllerDelegate>(shared_from_this()));
    source->present(destination, true);
}

std::shared_ptr<kit::ui::AnimatedTransitioning> PopFromEdgeSegue::animationControllerForPresented(
    kit::ui::ViewController*, kit::ui::ViewController*, kit::ui::ViewController*) {
    return animator_;
}

std::shared_ptr<kit::ui::AnimatedTransitioning> PopFromEdgeSegue::animationControllerForDismissed(
    kit::ui::ViewController*) {
    return animator_;
}

// The controller and traits are ignored, so no size class changes the sheet into another style.
kit::ui::ModalPresentationStyle PopFromEdgeSegue::adaptivePresentationStyle(
    kit::ui::PresentationController&, const kit::ui::TraitCollection&) {
    return kit::ui::ModalPresentationStyle::overFullScreen;
}

// The plain animator, with full-container frames.
std::shared_ptr<PopFromEdgeAnimator> PopFromEdgeSegue::makeAnimator() const {
    return std::make_shared<PopFromEdgeAnimator>();
}

std::shared_ptr<PopFromEdgeAnimator> PresentFromTopSegue::makeAnimator() const {
    return std::make_shared<PopFromTopAnimator>();
}

std::shared_ptr<PopFromEdgeAnimator> PresentFromBottomSegue::makeAnimator() const {
    return std::make_shared<PopFromBottomAnimator>();
}

std::shared_ptr<PopFromEdgeAnimator> PresentFromRightSegue::makeAnimator() const {
    return std::make_shared<PopFromRightAnimator>();
}
