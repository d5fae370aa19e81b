/*
 * Holds the pieces of one presentation or dismissal transition and answers an animator's questions
 * about them from the stored Parts. completeTransition runs the stored completion callback at most
 * once. The delegate's default methods return null.
 */
#include "kit/ui/Transitioning.h"

#include <QWidget>

namespace kit::ui {

TransitionContext::TransitionContext(Parts parts) : parts_(std::move(parts)) {}

ViewController* TransitionContext::viewController(TransitionKey key) const {
    return key == TransitionKey::from ? parts_.from : parts_.to;
}

QWidget* TransitionContext::view(TransitionKey key) const {
    return key == TransitionKey::from ? parts_.fromView : parts_.toView;
}

// Only a dismissal asked about its from controller (the presented one leaving) gets the
// container's rect, and only when a container exists. For example, presenting=false and
// controller==from gives containerView->rect(). Every other case gives an empty QRect.
QRect TransitionContext::initialFrame(const ViewController* controller) const {
    if (!parts_.presenting && controller == parts_.from && parts_.containerView)
        return parts_.containerView->rect();
    return {};
}

// Mirrors initialFrame: only a presentation asked about its to controller gets the container's
// rect.
QRect TransitionContext::finalFrame(const ViewController* controller) const {
    if (parts_.presenting && controller == parts_.to && parts_.containerView)
        return parts_.containerView->rect();
    return {};
}

void TransitionContext::completeTransition(bool didComplete) {
    // completed_ is set before the callback runs, so a completeTransition call made from inside
    // the callback returns here.
    if (completed_) return;
    completed_ = true;
    if (parts_.onComplete) {
        // The callback is moved into a local and run from there, so it does not run from inside
        // parts_.
        auto onComplete = std::move(parts_.onComplete);
        onComplete(didComplete);
    }
}

AnimatedTransitioning::~AnimatedTransitioning() = default;
TransitioningDelegate::~TransitioningDelegate() = default;

std::shared_ptr<AnimatedTransitioning> TransitioningDelegate::animationControllerForPresented(
    ViewController*, ViewController*, ViewController*) {
    return nullptr;
}

std::shared_ptr<AnimatedTransitioning> TransitioningDelegate::animationControllerForDismissed(
    ViewController*) {
    return nullptr;
}

}  // namespace kit::ui
