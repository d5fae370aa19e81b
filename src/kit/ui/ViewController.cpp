/*
 * Implements the controller lifecycle on top of a private state object. It covers lazy view
 * loading, parent/child links, swapping one child's view for another's, and appearance state.
 * Appearance moves from appearing to appeared, or from disappearing to disappeared, and is
 * forwarded to children whose views sit inside this one. Presentation and window lookup go to
 * detail functions, and segues go to the storyboard the controller came from. A process-wide hook
 * names the top controller for the target-action dismissal.
 */
#include "kit/ui/ViewController.h"

#include <QDebug>
#include <QWidget>
#include <algorithm>

#include "kit/ui/Animation.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Transitioning.h"
#include "kit/ui/View.h"
#include "kit/ui/detail/Presenting.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {
namespace {

using detail::Appearance;
using detail::ViewControllerPrivate;

// A function-local static, so the hook exists on first use. It stays empty until
// setTopViewControllerHook sets it.
std::function<ViewController*()>& topViewControllerHook() {
    static std::function<ViewController*()> hook;
    return hook;
}

// A child takes part in its parent's appearance while its view is shown inside the parent's.
bool showsInside(ViewController& parent, ViewController& child) {
    // isViewLoaded is checked first so the question never forces either view to load; view() would
    // load it.
    if (!parent.isViewLoaded() || !child.isViewLoaded()) return false;
    QWidget* view = child.view();
    return !view->isHidden() && parent.view()->isAncestorOf(view);
}

}  // namespace

namespace detail {

ViewController* rootAncestor(ViewController* controller) {
    while (controller && controller->parent()) controller = controller->parent();
    return controller;
}

}  // namespace detail

ViewController::ViewController() : d_(std::make_unique<ViewControllerPrivate>(*this)) {}

ViewController::~ViewController() {
    // Children first, so their views leave ours before it goes.
    for (auto& child : d_->children) ViewControllerPrivate::of(*child).parent = nullptr;
    d_->children.clear();
    // The presented controller's back-pointer is cleared before this controller drops its
    // reference.
    if (d_->presented) ViewControllerPrivate::of(*d_->presented).presenting = nullptr;
    d_->presented.reset();
    // The presentation's container widget is deleted before this controller's own view.
    if (d_->presentation && d_->presentation->container) delete d_->presentation->container;
    delete d_->view;
}

QWidget* ViewController::view() {
    // view() always loads, so code that must not trigger loading checks isViewLoaded instead.
    loadViewIfNeeded();
    return d_->view;
}

bool ViewController::isViewLoaded() const {
    return d_->view != nullptr;
}

void ViewController::loadViewIfNeeded() {
    // The steps run in order: loadView, then a plain QWidget if the override set none, then embed
    // segues (which need the view), then viewDidLoad, which can therefore see embedded children.
    if (d_->view) return;
    loadView();
    if (!d_->view) setView(new QWidget);
    if (d_->storyboard) d_->storyboard->performEmbedSegues(*this);
    viewDidLoad();
}

void ViewController::loadView() {
    setView(new QWidget);
}

void ViewController::setView(QWidget* view) {
    d_->view = view;
}

NavigationItem& ViewController::navigationItem() {
    return d_->navigationItem;
}

QString ViewController::title() const {
    return d_->navigationItem.title();
}

void ViewController::setTitle(const QString& title) {
    d_->navigationItem.setTitle(title);
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* c = d_->parent; c; c = c->parent()) {
        if (auto* nav = dynamic_cast<NavigationController*>(c)) return nav;
    }
    return nullptr;
}

ViewController* ViewController::parent() const {
    return d_->parent;
}

const std::vector<ViewControllerPtr>& ViewController::children() const {
    return d_->children;
}

void ViewController::addChild(ViewControllerPtr child) {
    // Null and self are ignored, and re-adding an existing child does nothing, so willMove is not
    // repeated. A child of another parent is detached first and gets didMove(nullptr) there.
    if (!child || child.get() == this) return;
    if (child->parent() == this) return;
    if (child->parent()) child->removeFromParent();
    child->willMove(this);
    ViewControllerPrivate::of(*child).parent = this;
    d_->children.push_back(std::move(child));
}

void ViewController::removeFromParent() {
    ViewController* parent = d_->parent;
    if (!parent) return;
    // Keeps this controller alive until the call returns.
    ViewControllerPtr self = shared_from_this();
    auto& siblings = ViewControllerPrivate::of(*parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    d_->parent = nullptr;
    // The view is detached only when it sits inside the parent's view. A view placed elsewhere is
    // left where it is. parent->view() cannot trigger a load here because isViewLoaded was
    // checked.
    if (d_->view && parent->isViewLoaded() && parent->view()->isAncestorOf(d_->view)) {
        d_->view->hide();
        d_->view->setParent(nullptr);
    }
    didMove(nullptr);
}

void ViewController::transition(ViewController* from, ViewController* to, double duration,
                                TransitionOption option, std::function<void()> animations,
                                std::function<void(bool)> completion) {
    // On invalid arguments the completion runs synchronously with false.
    if (!from || !to || from->parent() != this || to->parent() != this) {
        qWarning("kit::ui: transition needs two children of the same parent");
        if (completion) completion(false);
        return;
    }
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    // to's view goes into from's superview. If from's view has no parent widget, to's view is not
    // inserted anywhere.
    QWidget* superview = fromView->parentWidget();
    // Appearance calls happen only while this container is appearing or appeared.
    const bool visible = isAppeared();
    if (superview) {
        toView->setParent(superview);
        toView->setGeometry(fromView->geometry());
        toView->raise();
        toView->show();
    }
    if (visible) {
        // to begins before from. The transition counts as animated only when duration is above 0.
        to->beginAppearanceTransition(true, duration > 0);
        from->beginAppearanceTransition(false, duration > 0);
    }
    const bool dissolve = option == TransitionOption::crossDissolve;
    // For crossDissolve, alpha is set to 0 before the animation block sets it to 1, so the
    // recorded change runs from 0 to 1.
    if (dissolve) setAlpha(toView, 0);
    // The completion may run after widgets or controllers are gone. A QPointer turns null when its
    // widget is deleted, and lock() fails on an expired weak_ptr.
    QPointer<QWidget> guardedFrom = fromView;
    QPointer<QWidget> guardedTo = toView;
    std::weak_ptr<ViewController> weakFrom = from->weak_from_this();
    std::weak_ptr<ViewController> weakTo = to->weak_from_this();
    animate(
        duration, 0,
        [&] {
            if (dissolve) setAlpha(toView, 1);
            if (animations) animations();
        },
        [=, completion = std::move(completion)](bool finished) {
            // Alpha is restored to 1 whether or not the animation finished. from's view is
            // unparented, not deleted.
            if (guardedTo) setAlpha(guardedTo, 1);
            if (guardedFrom) {
                guardedFrom->hide();
                guardedFrom->setParent(nullptr);
            }
            if (visible) {
                // Ends run in the same order as the begins: to, then from.
                if (auto t = weakTo.lock()) t->endAppearanceTransition();
                if (auto f = weakFrom.lock()) f->endAppearanceTransition();
            }
            if (completion) completion(finished);
        });
}

ViewController* ViewController::presentedViewController() const {
    return d_->presented.get();
}

ViewController* ViewController::presentingViewController() const {
    return d_->presenting;
}

void ViewController::present(ViewControllerPtr controller, bool animated,
                             std::function<void()> completion) {
    detail::present(*this, std::move(controller), animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    detail::dismiss(*this, animated, std::move(completion));
}

ModalPresentationStyle ViewController::modalPresentationStyle() const {
    return d_->style;
}

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
    d_->style = style;
}

std::shared_ptr<TransitioningDelegate> ViewController::transitioningDelegate() const {
    return d_->transitioningDelegate;
}

void ViewController::setTransitioningDelegate(std::shared_ptr<TransitioningDelegate> delegate) {
    d_->transitioningDelegate = std::move(delegate);
}

PresentationController& ViewController::presentationController() {
    // The presentation controller is created on first request and owned by the private state.
    if (!d_->presentationController)
        d_->presentationController = std::make_unique<PresentationController>(*this);
    return *d_->presentationController;
}

QSize ViewController::preferredContentSize() const {
    return d_->preferredContentSize;
}

void ViewController::setPreferredContentSize(QSize size) {
    d_->preferredContentSize = size;
}

Window* ViewController::window() const {
    return detail::windowOf(*this);
}

bool ViewController::performSegue(const QString& identifier, QObject* sender) {
    if (!d_->storyboard) {
        qWarning() << "kit::ui: no storyboard to perform segue" << identifier;
        return false;
    }
    return d_->storyboard->performSegue(*this, identifier, sender);
}

Storyboard* ViewController::storyboard() const {
    return d_->storyboard.get();
}

QString ViewController::storyboardTag() const {
    return d_->storyboardTag;
}

void ViewController::dismissWithSender(QObject*) {
    dismiss(true);
}

void ViewController::dismissTopViewControllerWithSender(QObject*) {
    // Nothing happens when no hook is installed or when the hook answers null.
    const auto& hook = topViewControllerHook();
    if (!hook) return;
    if (ViewController* top = hook()) top->dismiss(true);
}

void ViewController::setTopViewControllerHook(std::function<ViewController*()> hook) {
    topViewControllerHook() = std::move(hook);
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    const Appearance state = d_->appearance;
    // A repeated begin in the same direction is ignored. For example, begin(true) while appearing
    // returns here, but begin(false) while appearing switches to disappearing.
    if (isAppearing && (state == Appearance::appearing || state == Appearance::appeared)) return;
    if (!isAppearing && (state == Appearance::disappearing || state == Appearance::disappeared))
        return;
    d_->appearanceAnimated = animated;
    if (isAppearing) {
        // Appearing loads the view so that viewWillAppear can use it.
        loadViewIfNeeded();
        d_->appearance = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        d_->appearance = Appearance::disappearing;
        viewWillDisappear(animated);
    }
    // The children are copied so that hooks which add or remove children do not disturb the loop.
    const auto children = d_->children;
    for (const auto& child : children) {
        if (showsInside(*this, *child)) child->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    const bool animated = d_->appearanceAnimated;
    // An end with no pending begin returns without touching any children.
    if (d_->appearance == Appearance::appearing) {
        d_->appearance = Appearance::appeared;
        viewDidAppear(animated);
    } else if (d_->appearance == Appearance::disappearing) {
        d_->appearance = Appearance::disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    const auto children = d_->children;
    for (const auto& child : children) {
        // Only children that are mid-transition are ended. Children that were never forwarded a
        // begin stay as they are.
        const Appearance s = ViewControllerPrivate::of(*child).appearance;
        if (s == Appearance::appearing || s == Appearance::disappearing)
            child->endAppearanceTransition();
    }
}

bool ViewController::isAppeared() const {
    // Appearing counts as appeared, so transition() and Window treat a controller that is still
    // appearing as already visible.
    return d_->appearance == Appearance::appeared || d_->appearance == Appearance::appearing;
}

}  // namespace kit::ui
