// Custom presentation animations: the context a transition runs in, the animator protocol, and
// the delegate that hands a presented controller its animators. Main thread only.
#pragma once

#include <QRect>
#include <functional>
#include <memory>

class QWidget;

namespace kit::ui {

class ViewController;

enum class TransitionKey { from, to };

// Presenting: from is the presenter, to the presented. Dismissing: the other way round.
// The view of the presenter is supplied only when the transition moves it (full screen);
// over full screen and custom presentations leave it where it is and the key answers null.
class TransitionContext {
public:
    struct Parts {
        QWidget* containerView = nullptr;
        ViewController* from = nullptr;
        ViewController* to = nullptr;
        QWidget* fromView = nullptr;
        QWidget* toView = nullptr;
        bool animated = true;
        bool presenting = true;
        std::function<void(bool didComplete)> onComplete;
    };
    explicit TransitionContext(Parts parts);

    QWidget* containerView() const { return parts_.containerView; }
    ViewController* viewController(TransitionKey key) const;
    QWidget* view(TransitionKey key) const;
    // The presented controller's frame before a presentation is empty and after it the
    // container's bounds; the reverse when dismissing. Other controllers answer empty.
    QRect initialFrame(const ViewController* controller) const;
    QRect finalFrame(const ViewController* controller) const;
    bool isAnimated() const { return parts_.animated; }
    // Only the first call counts.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_; }

private:
    Parts parts_;
    bool completed_ = false;
};

class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning();
    // Seconds.
    virtual double transitionDuration(const TransitionContext* context) const = 0;
    // Adds the to-view to the container when presenting, animates, and calls
    // completeTransition on the context (which it may keep until then).
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
};

// Null answers select the built-in slide from the bottom.
class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate();
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        ViewController* presented, ViewController* presenting, ViewController* source);
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        ViewController* dismissed);
};

}  // namespace kit::ui
