// Slides an edge sheet in over a dimmed backdrop and back out again; one animator serves the
// presentation and the dismissal of one sheet. Main thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>

#include "kit/ui/Transitioning.h"

class PopFromEdgeAnimator : public kit::ui::AnimatedTransitioning {
public:
    PopFromEdgeAnimator();
    ~PopFromEdgeAnimator() override;

    static constexpr double kDuration = 0.4;
    static constexpr double kDimmedAlpha = 0.3;

    double duration() const { return kDuration; }
    // Goes into the transition's container beneath the sheet; a tap on it dismisses the sheet.
    QWidget* dimmingView() const { return dimmingView_; }

    // The sheet off screen and shown, for the container's bounds and the sheet's preferred
    // content size. Both are the whole container here.
    virtual QRect initialFrame(QRect containerBounds, QSize preferredContentSize) const;
    virtual QRect finalFrame(QRect containerBounds, QSize preferredContentSize) const;

    double transitionDuration(const kit::ui::TransitionContext* context) const override;
    // A transition that supplies a to-view presents; one without dismisses, since the sheet's
    // presenter stays beneath it the whole time.
    void animateTransition(const std::shared_ptr<kit::ui::TransitionContext>& context) override;

private:
    void present(const std::shared_ptr<kit::ui::TransitionContext>& context);
    void dismiss(const std::shared_ptr<kit::ui::TransitionContext>& context);

    // The container owns it once a presentation put it there.
    QPointer<QWidget> dimmingView_;
};

// Full width, height from the preferred size, from above the top edge.
class PopFromTopAnimator : public PopFromEdgeAnimator {
public:
    QRect initialFrame(QRect containerBounds, QSize preferredContentSize) const override;
    QRect finalFrame(QRect containerBounds, QSize preferredContentSize) const override;
};

// Full width, height from the preferred size, from below the bottom edge.
class PopFromBottomAnimator : public PopFromEdgeAnimator {
public:
    QRect initialFrame(QRect containerBounds, QSize preferredContentSize) const override;
    QRect finalFrame(QRect containerBounds, QSize preferredContentSize) const override;
};

// The preferred size, hanging a fixed distance below the top, from beyond the right edge.
class PopFromRightAnimator : public PopFromEdgeAnimator {
public:
    static constexpr int kTopOffset = 100;
    QRect initialFrame(QRect containerBounds, QSize preferredContentSize) const override;
    QRect finalFrame(QRect containerBounds, QSize preferredContentSize) const override;
};
