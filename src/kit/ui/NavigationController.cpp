/*
 * Keeps a stack of child controllers in a view holding a bar strip above a content widget. Push,
 * pop and pop-to-root first edit the child list and parent links, then showTop refreshes the bar
 * and brackets appearance callbacks. It slides the views when animated and finishes by hiding the
 * leaving view, sending didMove and laying out again. transitioning_ rejects stack changes and
 * Escape while a slide runs, and refreshBar rewires change signals from the top two navigation
 * items.
 */
#include "kit/ui/NavigationController.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>

#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/View.h"
#include "kit/ui/detail/NavigationBar.h"
#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {
namespace {

// The root widget forwards resizes to the controller's layout and lets the controller claim
// Escape.
class NavigationView : public QWidget {
public:
    std::function<void()> onResize;
    // True when the key was taken.
    std::function<bool()> onEscape;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
    // Escape that no control inside took: the top screen's cancel item, else back.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape &&
            onEscape())
            return;
        // Ignoring passes the key on to the parent widget.
        event->ignore();
    }
};

}  // namespace

NavigationBarAppearance NavigationBarAppearance::standard() {
    NavigationBarAppearance appearance;
    // Only dark mode swaps colours; light mode keeps the struct defaults.
    if (currentAppearance() == Appearance::dark) {
        appearance.backgroundColor = namedColor("secondarySystemBackground");
        appearance.titleColor = namedColor("label");
        appearance.shadowColor = namedColor("separator");
    }
    return appearance;
}

NavigationController::NavigationController(ViewControllerPtr root)
    : appearance_(NavigationBarAppearance::standard()) {
    if (root) {
        // Same willMove, parent, children, didMove order as a push, without view work since no
        // view exists yet.
        root->willMove(this);
        detail::ViewControllerPrivate::of(*root).parent = this;
        detail::ViewControllerPrivate::of(*this).children.push_back(root);
        root->didMove(this);
    }
}

NavigationController::~NavigationController() {
    for (const auto& c : itemConnections_) QObject::disconnect(c);
}

void NavigationController::loadView() {
    auto* view = new NavigationView;
    view->resize(390, 844);
    content_ = new QWidget(view);
    content_->setObjectName(QStringLiteral("navigationContent"));
    bar_ = new detail::NavigationBar(view);
    bar_->setAppearance(appearance_);
    view->onResize = [this] { layoutContent(); };
    view->onEscape = [this] { return handleEscape(); };
    setView(view);
    // Only the top controller's view is loaded and parented here; lower ones get no view now.
    if (ViewController* top = topViewController()) {
        QWidget* topView = top->view();
        topView->setParent(content_);
        topView->show();
    }
    layoutContent();
    refreshBar();
}

ViewController* NavigationController::topViewController() const {
    return children().empty() ? nullptr : children().back().get();
}

ViewController* NavigationController::visibleViewController() const {
    if (ViewController* presented = presentedViewController()) return presented;
    return topViewController();
}

void NavigationController::setNavigationBarAppearance(const NavigationBarAppearance& appearance) {
    appearance_ = appearance;
    if (bar_) bar_->setAppearance(appearance);
}

QWidget* NavigationController::navigationBar() {
    loadViewIfNeeded();
    return bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    barHidden_ = hidden;
    if (isViewLoaded()) layoutContent();
}

void NavigationController::layoutContent() {
    QWidget* root = view();
    const int barHeight = barHidden_ ? 0 : kBarHeight;
    bar_->setVisible(!barHidden_);
    // The bar keeps its full frame even when hidden; on an 844-high view the content is 800 tall
    // below a shown bar and 844 when hidden.
    bar_->setGeometry(0, 0, root->width(), kBarHeight);
    content_->setGeometry(0, barHeight, root->width(), root->height() - barHeight);
    // During a slide the animation owns the child frames; finish calls this again once it ends.
    if (transitioning_) return;
    for (const auto& child : children()) {
        if (child->isViewLoaded()) child->view()->setGeometry(content_->rect());
    }
}

bool NavigationController::handleEscape() {
    ViewController* top = topViewController();
    if (!top || transitioning_) return false;
    // Left items are searched before right and only the first enabled cancel item with an action
    // is pressed; the action is copied first because running it may replace the item lists.
    for (const auto* items : {&top->navigationItem().leftBarButtonItems(),
                              &top->navigationItem().rightBarButtonItems()}) {
        for (const BarButtonItem& item : *items) {
            if (!item.cancel || !item.enabled || !item.action) continue;
            const auto action = item.action;
            action();
            return true;
        }
    }
    // The root cannot be popped and a hidden back button blocks Escape-back; false lets the key
    // travel on.
    if (children().size() < 2 || top->navigationItem().hidesBackButton()) return false;
    popViewController(true);
    return true;
}

void NavigationController::refreshBar() {
    if (!bar_) return;
    // Old links go first, so each refresh leaves at most two.
    for (const auto& c : itemConnections_) QObject::disconnect(c);
    itemConnections_.clear();
    const auto& stack = children();
    ViewController* top = topViewController();
    std::optional<QString> backTitle;
    // The title comes from the screen below: its backButtonTitle, else its title, and Back when
    // the result is empty; a lower screen titled Settings with no back title gives Settings.
    if (stack.size() > 1 && top && !top->navigationItem().hidesBackButton()) {
        NavigationItem& previous = stack[stack.size() - 2]->navigationItem();
        backTitle = previous.backButtonTitle().value_or(previous.title());
        if (backTitle->isEmpty()) backTitle = QStringLiteral("Back");
    }
    bar_->setContent(top ? &top->navigationItem() : nullptr, backTitle,
                     [this] { popViewController(true); });
    if (top) {
        itemConnections_.push_back(QObject::connect(
            &top->navigationItem(), &NavigationItem::changed, this, [this] { refreshBar(); }));
    }
    // The lower item supplies the back title, so its changes must redraw the bar too.
    if (stack.size() > 1) {
        itemConnections_.push_back(QObject::connect(&stack[stack.size() - 2]->navigationItem(),
                                                    &NavigationItem::changed, this,
                                                    [this] { refreshBar(); }));
    }
}

void NavigationController::pushViewController(ViewControllerPtr controller, bool animated) {
    // A controller that already has a parent, or a push during a slide, is ignored with no
    // callbacks.
    if (!controller || controller->parent() || transitioning_) return;
    ViewController* leaving = topViewController();
    controller->willMove(this);
    detail::ViewControllerPrivate::of(*controller).parent = this;
    detail::ViewControllerPrivate::of(*this).children.push_back(controller);
    if (isViewLoaded()) {
        QWidget* view = controller->view();
        view->setParent(content_);
        view->setGeometry(content_->rect());
        // Raised so the entering view slides in over the leaving one.
        view->raise();
        view->show();
    }
    showTop(leaving, true, animated, {});
}

ViewControllerPtr NavigationController::popViewController(bool animated) {
    auto& stack = detail::ViewControllerPrivate::of(*this).children;
    if (stack.size() < 2 || transitioning_) return nullptr;
    // Held here and in released so it stays alive until didMove(nullptr) after the transition.
    ViewControllerPtr leaving = stack.back();
    leaving->willMove(nullptr);
    stack.pop_back();
    detail::ViewControllerPrivate::of(*leaving).parent = nullptr;
    showTop(leaving.get(), false, animated, {leaving});
    return leaving;
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewController(bool animated) {
    auto& stack = detail::ViewControllerPrivate::of(*this).children;
    if (stack.size() < 2 || transitioning_) return {};
    std::vector<ViewControllerPtr> popped(stack.begin() + 1, stack.end());
    stack.erase(stack.begin() + 1, stack.end());
    for (const auto& c : popped) {
        c->willMove(nullptr);
        detail::ViewControllerPrivate::of(*c).parent = nullptr;
    }
    // Only the old top is handed over as the leaving controller; those between get no view work.
    showTop(popped.back().get(), false, animated, popped);
    return popped;
}

void NavigationController::showTop(ViewController* leaving, bool push, bool animated,
                                   std::vector<ViewControllerPtr> released) {
    ViewController* entering = topViewController();
    refreshBar();
    // Appearance callbacks run only when this controller is on screen; finish reads the same
    // captured flag so begin and end calls pair up.
    const bool visible = isAppeared();
    if (visible) {
        entering->beginAppearanceTransition(true, animated);
        if (leaving) leaving->beginAppearanceTransition(false, animated);
    }
    // finish may run after the animation, when any of these may be gone, so it holds weak
    // references and quits if this controller was released.
    std::weak_ptr<ViewController> weakEntering = entering->weak_from_this();
    std::weak_ptr<ViewController> weakLeaving =
        leaving ? leaving->weak_from_this() : std::weak_ptr<ViewController>();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto finish = [this, weakSelf, weakEntering, weakLeaving, push, visible,
                   released = std::move(released)](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        transitioning_ = false;
        auto entering = weakEntering.lock();
        auto leaving = weakLeaving.lock();
        // A covered view is only hidden so a pop can show it again; a popped view is also detached
        // from the content widget.
        if (leaving && leaving->isViewLoaded()) {
            leaving->view()->hide();
            if (!push) leaving->view()->setParent(nullptr);
        }
        if (visible) {
            if (entering) entering->endAppearanceTransition();
            if (leaving) leaving->endAppearanceTransition();
        }
        if (push && entering) entering->didMove(this);
        for (const auto& c : released) c->didMove(nullptr);
        layoutContent();
        // The keyboard follows the screen that now shows.
        if (entering && entering->isViewLoaded() && isViewLoaded() && view()->isVisible())
            keepFocusIn(entering->view());
    };
    // With no view, or no loaded leaving view, there is nothing to slide, so finish runs at once.
    if (!isViewLoaded() || !leaving || !leaving->isViewLoaded()) {
        finish(true);
        return;
    }
    QWidget* in = entering->view();
    QWidget* out = leaving->view();
    const QRect shown = content_->rect();
    const int w = shown.width();
    in->setParent(content_);
    in->show();
    // On pop the leaving view stays above the entering one while it slides off.
    if (!push) out->raise();
    if (!animated) {
        in->setGeometry(shown);
        finish(true);
        return;
    }
    transitioning_ = true;
    // A pushed view starts one width right while the old one ends a third left; pop mirrors it.
    // With w = 390, the pushed view starts at x = 390 and the old one ends at x = -130.
    in->setGeometry(shown.translated(push ? w : -w / 3, 0));
    animate(
        kTransitionDuration,
        [&] {
            setFrame(in, shown);
            setFrame(out, shown.translated(push ? -w / 3 : w, 0));
        },
        std::move(finish));
}

}  // namespace kit::ui
