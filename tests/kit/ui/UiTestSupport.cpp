/*
 * Implements the two segue classes the UI tests register, plus the animator behind the bottom
 * sheet. BottomSheetSegue::perform creates a fresh BottomSheetAnimator, makes itself the
 * destination's transitioning delegate and presents, so the same animator handles both
 * presentation and dismissal. The animator slides the sheet up over a dimming view, dims the
 * presenter and reverses all of this on dismissal. CrossFadeSwapSegue replaces the source's first
 * child with the destination through a cross-dissolve in their common parent. The file-level
 * pointer keeps the latest dimming view for lastDimmingView.
 */
#include "UiTestSupport.h"

#include <QPointer>
#include <QWidget>

#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/View.h"

namespace kit::ui::testing {
namespace {

// A QPointer, so lastDimmingView returns null once that widget is destroyed.
QPointer<QWidget> dimming;

class BottomSheetAnimator : public AnimatedTransitioning {
public:
    // Matches the 0.4 s passed to animate below and the test's advance(0.4).
    double transitionDuration(const TransitionContext*) const override { return 0.4; }

    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        QWidget* container = context->containerView();
        const QRect bounds = container->rect();
        // A "to" view is present when presenting; otherwise this call dismisses the sheet.
        if (QWidget* sheet = context->view(TransitionKey::to)) {
            ViewController* presented = context->viewController(TransitionKey::to);
            ViewController* presenter = context->viewController(TransitionKey::from);
            const int h = presented->preferredContentSize().height();
            dimming_ = new QWidget(container);
            dimming_->setObjectName(QStringLiteral("dimmingView"));
            dimming_->setGeometry(bounds);
            dimming = dimming_;
            // A tap on the dimming view dismisses the presented sheet.
            new TapGestureRecognizer(
                dimming_, [presented](QPoint) { presented->dismissWithSender(nullptr); });
            sheet->setParent(container);
            // The sheet starts just below the container and ends at height − h; with 844 and 300
            // it moves from y 844 to 544.
            sheet->setGeometry(0, bounds.height(), bounds.width(), h);
            dimming_->show();
            sheet->show();
            QWidget* beneath = presenter->view();
            animate(0.4, 0, 1.0, 0, [&] {
                setFrame(sheet, QRect(0, bounds.height() - h, bounds.width(), h));
                setBackgroundColor(dimming_, QColor(0, 0, 0, 77));
                setTintAdjustmentMode(beneath, TintAdjustmentMode::dimmed);
            });
            // Presentation is completed immediately, while dismissal completes only in the
            // animation's completion handler.
            context->completeTransition(true);
            return;
        }
        ViewController* leaving = context->viewController(TransitionKey::from);
        ViewController* back = context->viewController(TransitionKey::to);
        QWidget* sheet = context->view(TransitionKey::from);
        const int h = leaving->preferredContentSize().height();
        QWidget* beneath = back->view();
        animate(
            0.4, 0, 1.0, 0,
            [&] {
                setFrame(sheet, QRect(0, bounds.height(), bounds.width(), h));
                // dimming_ is a QPointer and becomes null if the dimming widget was deleted.
                if (dimming_) setBackgroundColor(dimming_, Qt::transparent);
                setTintAdjustmentMode(beneath, TintAdjustmentMode::automatic);
            },
            [context](bool) { context->completeTransition(true); });
    }

private:
    QPointer<QWidget> dimming_;
};

}  // namespace

void BottomSheetSegue::perform() {
    auto destination = destinationPtr();
    auto source = sourcePtr();
    if (!destination || !source) return;
    // Both delegate methods return this member, so dismissal reuses the animator and its dimming
    // view.
    animator = std::make_shared<BottomSheetAnimator>();
    destination->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    // shared_from_this requires this segue to be owned by a shared_ptr, which the registered
    // factory provides.
    destination->setTransitioningDelegate(shared_from_this());
    source->present(destination, true);
}

void CrossFadeSwapSegue::perform() {
    auto source = sourcePtr();
    auto destination = destinationPtr();
    if (!source || !destination) return;
    // The source's first child is swapped out, or the source itself when it has no children; the
    // destination takes over that view's geometry.
    ViewControllerPtr outgoing = source->children().empty() ? source : source->children().front();
    destination->view()->setGeometry(outgoing->view()->geometry());
    outgoing->willMove(nullptr);
    ViewController* parent = outgoing->parent();
    if (!parent) return;
    parent->addChild(destination);
    parent->transition(outgoing.get(), destination.get(), 0.3, TransitionOption::crossDissolve, {},
                       [outgoing, destination, parent](bool) {
                           outgoing->removeFromParent();
                           destination->didMove(parent);
                       });
}

QWidget* lastDimmingView() {
    return dimming;
}

}  // namespace kit::ui::testing
