// View controllers: one screen's root view, its lifecycle, containment of child controllers,
// modal presentation, segues, and the two dismissal actions every controller answers.
// Main thread only. Controllers are shared: containers, presenters and windows hold them.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kit::ui {

class NavigationController;
class NavigationItem;
class PresentationController;
class Storyboard;
class StoryboardSegue;
class TransitioningDelegate;
class ViewController;
class Window;

namespace detail {
struct ViewControllerPrivate;
}

using ViewControllerPtr = std::shared_ptr<ViewController>;

// How a presented controller covers its presenter. fullScreen takes the presenter's view out
// of the window once shown; overFullScreen and custom keep it beneath. none is only an answer of
// an adaptive presentation delegate: keep the requested style.
enum class ModalPresentationStyle { fullScreen, overFullScreen, custom, none };

enum class TransitionOption { none, crossDissolve };

class ViewController : public QObject, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Created on first use by loadView(), then viewDidLoad() runs. Deleted with the controller.
    QWidget* view();
    bool isViewLoaded() const;
    void loadViewIfNeeded();

    // Called by containers, windows and presentations; each hook is called once per change.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    NavigationItem& navigationItem();
    QString title() const;
    void setTitle(const QString& title);

    // The nearest navigation controller among this controller and its ancestors.
    NavigationController* navigationController() const;

    // Containment. addChild calls willMove(this) on the child; the caller adds the child's view
    // and then calls didMove. removeFromParent calls didMove(nullptr) and releases the child.
    ViewController* parent() const;
    const std::vector<ViewControllerPtr>& children() const;
    void addChild(ViewControllerPtr child);
    void removeFromParent();
    virtual void willMove(ViewController* /*parent*/) {}
    virtual void didMove(ViewController* /*parent*/) {}

    // Replaces the view of child `from` by the view of child `to` in from's superview, with
    // appearance calls on both; `to` takes from's frame. Duration in seconds.
    void transition(ViewController* from, ViewController* to, double duration,
                    TransitionOption option, std::function<void()> animations,
                    std::function<void(bool finished)> completion);

    // Presentation. The presenter is the outermost container of this controller.
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    void present(ViewControllerPtr controller, bool animated,
                 std::function<void()> completion = {});
    // Dismisses what this controller presents, or else this controller (or the presented
    // container it sits in). The completion runs once the dismissal transition has completed.
    void dismiss(bool animated, std::function<void()> completion = {});

    ModalPresentationStyle modalPresentationStyle() const;
    void setModalPresentationStyle(ModalPresentationStyle style);
    // Held strongly, so a segue acting as delegate lives as long as its destination.
    std::shared_ptr<TransitioningDelegate> transitioningDelegate() const;
    void setTransitioningDelegate(std::shared_ptr<TransitioningDelegate> delegate);
    PresentationController& presentationController();

    QSize preferredContentSize() const;
    void setPreferredContentSize(QSize size);

    // The window whose hierarchy holds this controller, if any.
    Window* window() const;

    // Segues of the storyboard this controller came from, by identifier. Returns false (and
    // warns) when the storyboard has no such segue from this controller's scene.
    bool performSegue(const QString& identifier, QObject* sender = nullptr);
    // Called on the source before a segue performs, with the destination in place.
    virtual void prepare(StoryboardSegue& /*segue*/, QObject* /*sender*/) {}
    Storyboard* storyboard() const;
    // The scene tag the storyboard made this controller for; empty when made in code.
    QString storyboardTag() const;

    // Target-action dismissals: dismiss this controller, or the top-most controller of the
    // process (as the installed hook reports it), animated, without completion.
    void dismissWithSender(QObject* sender);
    void dismissTopViewControllerWithSender(QObject* sender);
    static void setTopViewControllerHook(std::function<ViewController*()> hook);

    // For containers: bracket a change of visibility of this controller's view. Forwarded to
    // children whose views are shown inside this view.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const;

protected:
    // Override to build a custom root view; call setView() from it.
    virtual void loadView();
    void setView(QWidget* view);

private:
    friend struct detail::ViewControllerPrivate;
    friend class NavigationController;
    friend class Storyboard;
    friend class Window;
    std::unique_ptr<detail::ViewControllerPrivate> d_;
};

}  // namespace kit::ui
