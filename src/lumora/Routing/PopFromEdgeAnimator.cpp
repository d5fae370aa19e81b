/*
 * Runs both halves of an edge-sheet transition on one animator, and animateTransition picks the
 * half from whether the context carries a to-view. present parents the dimming view and then the
 * sheet into the container, places the sheet at initialFrame and animates it to finalFrame while
 * the backdrop darkens and the screen beneath dims its tint. dismiss animates the sheet back to
 * initialFrame and undoes both. Subclasses change only the two frame methods, and the one dimming
 * view made in the constructor serves both halves.
 */
#include "lumora/Routing/PopFromEdgeAnimator.h"

#include "kit/ui/Animation.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

using kit::ui::TransitionKey;

namespace {

constexpr double kNoDelay = 0;
// A damping ratio of 1 makes the spring settle without overshooting the final frame.
constexpr double kDampingRatio = 1.0;
constexpr double kInitialVelocity = 0;

// Black at kDimmedAlpha, so the screen beneath shows through at 70 percent.
QColor dimmedBackground() {
    return QColor::fromRgbF(0, 0, 0, PopFromEdgeAnimator::kDimmedAlpha);
}

}  // namespace

// The view starts without a parent and belongs to the animator until a presentation puts it into a
// container.
PopFromEdgeAnimator::PopFromEdgeAnimator() : dimmingView_(new QWidget) {
    dimmingView_->setObjectName(QStringLiteral("dimmingView"));
}

PopFromEdgeAnimator::~PopFromEdgeAnimator() {
    // Once parented, the container deletes it. The QPointer reads null if that has already
    // happened, so the view is never deleted twice.
    if (dimmingView_ && !dimmingView_->parent()) delete dimmingView_;
}

// The base animator leaves the sheet filling the container at both ends, so only the backdrop and
// the tint change.
QRect PopFromEdgeAnimator::initialFrame(QRect containerBounds, QSize) const {
    return containerBounds;
}

QRect PopFromEdgeAnimator::finalFrame(QRect containerBounds, QSize) const {
    return containerBounds;
}

double PopFromEdgeAnimator::transitionDuration(const kit::ui::TransitionContext*) const {
    return kDuration;
}

void PopFromEdgeAnimator::animateTransition(
    const std::shared_ptr<kit::ui::TransitionContext>& context) {
    if (context->view(TransitionKey::to))
        present(context);
    else
        dismiss(context);
}

void PopFromEdgeAnimator::present(const std::shared_ptr<kit::ui::TransitionContext>& context) {
    QWidget* container = context->containerView();
    kit::ui::ViewController* presenting = context->viewController(TransitionKey::from);
    kit::ui::ViewController* presented = context->viewController(TransitionKey::to);
    QWidget* sheet = context->view(TransitionKey::to);
    const QRect bounds = container->rect();
    QWidget* beneath = presenting ? presenting->view() : nullptr;

    if (dimmingView_) {
        // Weak: the sheet owns its transitioning delegate, which owns this animator.
        std::weak_ptr<kit::ui::ViewController> target = presented->weak_from_this();
        // The recognizer cannot name itself in the lambda it is constructed with, so the lambda
        // reads a shared slot that is filled right after. The QPointer in the slot turns null if
        // the recognizer is deleted.
        auto sender = std::make_shared<QPointer<QObject>>();
        auto* tap = new kit::ui::TapGestureRecognizer(dimmingView_, [target, sender](QPoint) {
            if (auto controller = target.lock()) controller->dismissWithSender(*sender);
        });
        *sender = tap;
    }
    // Parented first: a change of parent must not undo the frames set below.
    if (dimmingView_) {
        dimmingView_->setParent(container);
        dimmingView_->setGeometry(bounds);
        dimmingView_->show();
    }
    sheet->setParent(container);
    // The sheet starts at the off-screen frame, and raise keeps it above the dimming view that was
    // parented first.
    kit::ui::setFrame(sheet, initialFrame(bounds, presented->preferredContentSize()));
    sheet->raise();
    sheet->show();

    const QRect shown = finalFrame(bounds, presented->preferredContentSize());
    // The animation block checks this guard, so a dimming view deleted along with its container is
    // skipped instead of being dereferenced.
    QPointer<QWidget> dimming = dimmingView_;
    kit::ui::animate(kDuration, kNoDelay, kDampingRatio, kInitialVelocity, [&] {
        kit::ui::setFrame(sheet, shown);
        if (dimming) kit::ui::setBackgroundColor(dimming, dimmedBackground());
        if (beneath) kit::ui::setTintAdjustmentMode(beneath, kit::ui::TintAdjustmentMode::dimmed);
    });
    // The sheet counts as presented from the start, so it takes taps while it slides in.
    context->completeTransition(true);
}

// The sheet is the from-view and the controller returned to is the to-controller, the reverse of
// present.
void PopFromEdgeAnimator::dismiss(const std::shared_ptr<kit::ui::TransitionContext>& context) {
    QWidget* container = context->containerView();
    kit::ui::ViewController* leaving = context->viewController(TransitionKey::from);
    kit::ui::ViewController* returnedTo = context->viewController(TransitionKey::to);
    QWidget* sheet = context->view(TransitionKey::from);
    QWidget* beneath = returnedTo ? returnedTo->view() : nullptr;
    // The sheet slides back to its starting frame. With a bottom sheet 300 high in a 390 × 844
    // container, that frame is (0, 844, 390, 300). A missing container or leaving controller falls
    // back to empty values.
    const QRect hidden = initialFrame(container ? container->rect() : QRect(),
                                      leaving ? leaving->preferredContentSize() : QSize());
    QPointer<QWidget> dimming = dimmingView_;
    // Unlike present, the transition completes only in the completion callback, after the
    // slide-out ends. The callback holds the context by shared pointer so it stays alive until
    // then.
    kit::ui::animate(
        kDuration, kNoDelay, kDampingRatio, kInitialVelocity,
        [&] {
            if (sheet) kit::ui::setFrame(sheet, hidden);
            // The dimming view stays in the container, faded to transparent black, so the next
            // presentation reuses it.
            if (dimming) kit::ui::setBackgroundColor(dimming, QColor(0, 0, 0, 0));
            if (beneath)
                kit::ui::setTintAdjustmentMode(beneath, kit::ui::TintAdjustmentMode::automatic);
        },
        [context](bool) { context->completeTransition(true); });
}

// Rectangles are (x, y, width, height) throughout, W × H the container and w × h the sheet.

QRect PopFromTopAnimator::initialFrame(QRect bounds, QSize preferred) const {
    // The sheet starts exactly its own height above the top. For a 390 × 844 container and a
    // height of 200, it moves from (0, -200, 390, 200) to (0, 0, 390, 200). The preferred width is
    // ignored.
    return {0, -preferred.height(), bounds.width(), preferred.height()};
}

QRect PopFromTopAnimator::finalFrame(QRect bounds, QSize preferred) const {
    return {0, 0, bounds.width(), preferred.height()};
}

QRect PopFromBottomAnimator::initialFrame(QRect bounds, QSize preferred) const {
    // With the same sizes, the sheet moves from (0, 844, 390, 200) to (0, 644, 390, 200).
    return {0, bounds.height(), bounds.width(), preferred.height()};
}

QRect PopFromBottomAnimator::finalFrame(QRect bounds, QSize preferred) const {
    return {0, bounds.height() - preferred.height(), bounds.width(), preferred.height()};
}

QRect PopFromRightAnimator::initialFrame(QRect bounds, QSize preferred) const {
    // The sheet keeps its preferred size. For 300 × 400 in a 390-wide container, it moves from
    // (390, 100, 300, 400) to (90, 100, 300, 400).
    return {bounds.width(), kTopOffset, preferred.width(), preferred.height()};
}

QRect PopFromRightAnimator::finalFrame(QRect bounds, QSize preferred) const {
    return {bounds.width() - preferred.width(), kTopOffset, preferred.width(), preferred.height()};
}
