/*
 * Runs modal presentation and dismissal between view controllers. present checks that the
 * presenter is free to present and sits in a window, records the pair in both controllers' private
 * data, and adds a presentation layer to the window. It then hands a TransitionContext to an
 * animator, by default a slide from the bottom, and the context's completion callback finishes the
 * appearance calls and moves keyboard focus. dismiss works on the same Presentation record in
 * reverse, first tearing down whatever the dismissed controller presents itself. The completion
 * callbacks hold weak pointers, so a controller destroyed mid-transition ends its callback early.
 */
#include "kit/ui/detail/Presenting.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QWidget>

#include "kit/ui/Animation.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Transitioning.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui::detail {
namespace {

constexpr double kSlideDuration = 0.3;

// The built-in transition: the presented view slides up from the bottom edge, and back down.
class SlideFromBottom : public AnimatedTransitioning {
public:
    double transitionDuration(const TransitionContext*) const override { return kSlideDuration; }

    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        QWidget* container = context->containerView();
        // The direction is read from the context. When there is a to-view and the context gives
        // the to-controller a valid final frame, this is a presentation; otherwise the
        // from-controller slides out.
        const bool presenting =
            context->view(TransitionKey::to) &&
            context->finalFrame(context->viewController(TransitionKey::to)).isValid();
        ViewController* moving = presenting ? context->viewController(TransitionKey::to)
                                            : context->viewController(TransitionKey::from);
        QWidget* view = moving->view();
        const QRect shown = container->rect();
        // hidden is the container rect shifted down by its own height, just below the bottom edge.
        // A 600-high container puts it at y 600.
        const QRect hidden = shown.translated(0, shown.height());
        if (presenting) {
            view->setParent(container);
            view->show();
        }
        // Without animation the view jumps to its end frame and the transition completes before
        // animateTransition returns.
        if (!context->isAnimated()) {
            setFrame(view, presenting ? shown : hidden);
            context->completeTransition(true);
            return;
        }
        // The start frame is set before animate, so the animation block moves the view from there
        // to the end frame.
        setFrame(view, presenting ? hidden : shown);
        animate(
            kSlideDuration, [&] { setFrame(view, presenting ? shown : hidden); },
            [context](bool) { context->completeTransition(true); });
    }
};

// On the presentation layer: Escape that the presented view did not take dismisses a sheet.
class EscapeFilter : public QObject {
public:
    EscapeFilter(QWidget* container, std::weak_ptr<ViewController> presented)
        : QObject(container), presented_(std::move(presented)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only a bare Escape with no modifier is handled; any other event or key passes on.
        // Returning true keeps the key from going further once the sheet is dismissed.
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        // The weak pointer means the filter neither keeps the presented controller alive nor acts
        // after it is gone.
        auto presented = presented_.lock();
        if (!presented || !presented->presentationController().dismissesOnEscape()) return false;
        presented->dismiss(true);
        return true;
    }

private:
    std::weak_ptr<ViewController> presented_;
};

void showPresenterView(ViewController& presenter, bool shown) {
    // This does nothing before the presenter's view has loaded, so it never forces a load.
    if (presenter.isViewLoaded()) presenter.view()->setVisible(shown);
}

// Takes a presentation down at once, without animation, with the appearance calls.
void tearDown(ViewController& presenter) {
    ViewControllerPtr presented = ViewControllerPrivate::of(presenter).presented;
    if (!presented) return;
    // Recursing first takes down the deepest presentation first, so each level's appearance calls
    // close before its presenter's do.
    tearDown(*presented);
    auto& pd = ViewControllerPrivate::of(*presented);
    const bool fullScreen =
        pd.presentation && pd.presentation->style == ModalPresentationStyle::fullScreen;
    presented->beginAppearanceTransition(false, false);
    if (fullScreen) {
        showPresenterView(presenter, true);
        presenter.beginAppearanceTransition(true, false);
    }
    // Deleting the container also deletes the EscapeFilter, which is its child.
    if (pd.presentation && pd.presentation->container) delete pd.presentation->container;
    pd.presentation.reset();
    presented->endAppearanceTransition();
    if (fullScreen) presenter.endAppearanceTransition();
    // Both links are cleared last, after the end calls.
    ViewControllerPrivate::of(presenter).presented.reset();
    pd.presenting = nullptr;
}

}  // namespace

Window* windowOf(const ViewController& controller) {
    const ViewController* c = &controller;
    while (c) {
        while (c->parent()) c = c->parent();
        const auto& d = ViewControllerPrivate::of(*c);
        if (d.window) return d.window;
        c = d.presenting;
    }
    return nullptr;
}

void present(ViewController& source, ViewControllerPtr controller, bool animated,
             std::function<void()> completion) {
    if (!controller) return;
    // The presenter is what rootAncestor returns for source, not source itself.
    ViewController* presenter = rootAncestor(&source);
    auto& d = ViewControllerPrivate::of(*presenter);
    // Each presenter has one presentation at a time. A second request is refused with a warning,
    // and its completion is not called.
    if (d.presented) {
        qWarning("kit::ui: a controller that already presents cannot present another");
        return;
    }
    if (controller->parent() || ViewControllerPrivate::of(*controller).presenting) {
        qWarning("kit::ui: the controller to present is already shown elsewhere");
        return;
    }
    Window* window = windowOf(*presenter);
    if (!window) {
        qWarning("kit::ui: cannot present from a controller outside a window");
        return;
    }

    auto& pd = ViewControllerPrivate::of(*controller);
    ModalPresentationStyle style = pd.style;
    // The delegate may adapt the style to the window's traits. A result of none from it keeps the
    // requested style, and none overall becomes fullScreen.
    if (auto delegate = controller->presentationController().delegate()) {
        const ModalPresentationStyle adapted = delegate->adaptivePresentationStyle(
            controller->presentationController(), window->traitCollection());
        if (adapted != ModalPresentationStyle::none) style = adapted;
    }
    if (style == ModalPresentationStyle::none) style = ModalPresentationStyle::fullScreen;

    // Both links are set before the animator runs, so a dismiss during the slide-in finds them.
    d.presented = controller;
    pd.presenting = presenter;
    pd.presentation = std::make_unique<Presentation>();
    pd.presentation->style = style;
    QWidget* container = window->addPresentationLayer();
    pd.presentation->container = container;
    // The widget holding focus now is kept, and focus returns to it on dismissal if it is still
    // visible.
    pd.presentation->previousFocus = QApplication::focusWidget();
    container->installEventFilter(new EscapeFilter(container, controller));

    std::shared_ptr<AnimatedTransitioning> animator;
    if (pd.transitioningDelegate)
        animator = pd.transitioningDelegate->animationControllerForPresented(controller.get(),
                                                                             presenter, &source);
    if (!animator) animator = std::make_shared<SlideFromBottom>();
    pd.presentation->animator = animator;

    // Only full screen hides the presenter and gives it appearance calls. Other styles leave it
    // showing, so its fromView stays null.
    const bool fullScreen = style == ModalPresentationStyle::fullScreen;
    QWidget* toView = controller->view();
    controller->beginAppearanceTransition(true, animated);
    if (fullScreen) presenter->beginAppearanceTransition(false, animated);

    // With weak pointers, the callback does nothing if either controller is gone by the time the
    // transition ends.
    std::weak_ptr<ViewController> weakPresented = controller;
    std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
    TransitionContext::Parts parts;
    parts.containerView = container;
    parts.from = presenter;
    parts.to = controller.get();
    parts.fromView = fullScreen ? presenter->view() : nullptr;
    parts.toView = toView;
    parts.animated = animated;
    parts.presenting = true;
    parts.onComplete = [weakPresented, weakPresenter, fullScreen,
                        completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        auto presenter = weakPresenter.lock();
        if (!presented || !presenter) return;
        // A cancelled presentation is undone at once by tearDown on the presenter, which runs the
        // appearance calls without animation.
        if (!didComplete) {
            tearDown(*presenter);
            return;
        }
        // A dismissal that began while this presentation was still sliding in has shown the
        // presenter again already; hiding it now would leave the window blank.
        const auto& pd = ViewControllerPrivate::of(*presented);
        const bool dismissing = !pd.presentation || pd.presentation->dismissing;
        if (fullScreen && !dismissing) showPresenterView(*presenter, false);
        presented->endAppearanceTransition();
        if (fullScreen) presenter->endAppearanceTransition();
        // Keys go to what now covers the screen, not to the controls beneath it.
        if (!dismissing && presented->isViewLoaded()) keepFocusIn(presented->view());
        if (completion) completion();
    };
    animator->animateTransition(std::make_shared<TransitionContext>(std::move(parts)));
}

void dismiss(ViewController& receiver, bool animated, std::function<void()> completion) {
    ViewController* owner = &receiver;
    // A receiver that presents something dismisses that. Otherwise the receiver dismisses its
    // root's presentation, or else the presentation the root itself belongs to, so a presented
    // controller can dismiss itself.
    if (!ViewControllerPrivate::of(receiver).presented) {
        ViewController* root = rootAncestor(&receiver);
        if (ViewControllerPrivate::of(*root).presented)
            owner = root;
        else
            owner = ViewControllerPrivate::of(*root).presenting;
    }
    // With nothing to dismiss, the completion runs at once.
    if (!owner || !ViewControllerPrivate::of(*owner).presented) {
        if (completion) completion();
        return;
    }
    ViewControllerPtr presented = ViewControllerPrivate::of(*owner).presented;
    auto& pd = ViewControllerPrivate::of(*presented);
    // A second dismiss while one is already running returns without calling its completion.
    if (!pd.presentation || pd.presentation->dismissing) return;
    // Whatever the dismissed controller presents goes with it, without its own animation.
    tearDown(*presented);
    // The flag is set before the animation, so a repeated dismiss and a still-pending presentation
    // completion both see it.
    pd.presentation->dismissing = true;

    std::shared_ptr<AnimatedTransitioning> animator;
    if (pd.transitioningDelegate)
        animator = pd.transitioningDelegate->animationControllerForDismissed(presented.get());
    if (!animator) animator = std::make_shared<SlideFromBottom>();

    // The style is read now, because the completion resets the Presentation that holds it.
    const bool fullScreen = pd.presentation->style == ModalPresentationStyle::fullScreen;
    presented->beginAppearanceTransition(false, animated);
    if (fullScreen) {
        showPresenterView(*owner, true);
        owner->beginAppearanceTransition(true, animated);
    }

    std::weak_ptr<ViewController> weakPresented = presented;
    std::weak_ptr<ViewController> weakOwner = owner->weak_from_this();
    TransitionContext::Parts parts;
    parts.containerView = pd.presentation->container;
    parts.from = presented.get();
    parts.to = owner;
    parts.fromView = presented->view();
    parts.toView = fullScreen ? owner->view() : nullptr;
    parts.animated = animated;
    parts.presenting = false;
    parts.onComplete = [weakPresented, weakOwner, fullScreen,
                        completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        auto owner = weakOwner.lock();
        if (!presented || !owner) return;
        auto& pd = ViewControllerPrivate::of(*presented);
        if (!didComplete) {
            // The presentation stays; the appearance calls are reversed.
            pd.presentation->dismissing = false;
            if (fullScreen) showPresenterView(*owner, false);
            // The presented controller is told, without animation, that it is appearing again.
            presented->beginAppearanceTransition(true, false);
            presented->endAppearanceTransition();
            return;
        }
        // Detaching the view before the container is deleted keeps the view from being deleted
        // along with it.
        if (presented->isViewLoaded()) {
            presented->view()->hide();
            presented->view()->setParent(nullptr);
        }
        if (pd.presentation->container) delete pd.presentation->container;
        // The keyboard returns to the control that had it before, or into the screen beneath.
        const QPointer<QWidget> previous = pd.presentation->previousFocus;
        pd.presentation.reset();
        if (previous && previous->isVisible())
            previous->setFocus(Qt::OtherFocusReason);
        else if (owner->isViewLoaded() && owner->view()->isVisible())
            keepFocusIn(owner->view());
        // The end calls come after focus has moved, and the links are cleared only after them.
        presented->endAppearanceTransition();
        if (fullScreen) owner->endAppearanceTransition();
        ViewControllerPrivate::of(*owner).presented.reset();
        pd.presenting = nullptr;
        if (completion) completion();
    };
    animator->animateTransition(std::make_shared<TransitionContext>(std::move(parts)));
}

}  // namespace kit::ui::detail
