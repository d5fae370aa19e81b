// A stack of controllers under a navigation bar: push, pop and pop to root, animated by a
// horizontal slide. The bar shows the top controller's navigation item and a back button.
// Escape presses the top screen's cancel item, else goes back. Main thread only.
#pragma once

#include <QColor>
#include <optional>
#include <vector>

#include "kit/ui/ViewController.h"

namespace kit::ui {

namespace detail {
class NavigationBar;
}

// How the bar is drawn; the default is a light, slightly translucent bar with a hairline.
struct NavigationBarAppearance {
    QColor backgroundColor{0xF9, 0xF9, 0xF9};
    QColor titleColor{0, 0, 0};
    // No colour: no line under the bar.
    std::optional<QColor> shadowColor = QColor(0, 0, 0, 0x4D);
    double titleSize = 17;

    bool operator==(const NavigationBarAppearance&) const = default;

    // The default bar in the current light or dark appearance.
    static NavigationBarAppearance standard();
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(ViewControllerPtr root = nullptr);
    ~NavigationController() override;

    // The stack, bottom first; these are also the controller's children.
    const std::vector<ViewControllerPtr>& viewControllers() const { return children(); }
    ViewController* topViewController() const;
    // The controller presented over this one if any, else the top of the stack.
    ViewController* visibleViewController() const;

    void pushViewController(ViewControllerPtr controller, bool animated);
    // Never pops the root; returns what left the stack.
    ViewControllerPtr popViewController(bool animated);
    std::vector<ViewControllerPtr> popToRootViewController(bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden);
    QWidget* navigationBar();
    void setNavigationBarAppearance(const NavigationBarAppearance& appearance);
    const NavigationBarAppearance& navigationBarAppearance() const { return appearance_; }

    static constexpr int kBarHeight = 44;
    static constexpr double kTransitionDuration = 0.35;

protected:
    void loadView() override;

private:
    void showTop(ViewController* leaving, bool push, bool animated,
                 std::vector<ViewControllerPtr> released);
    void layoutContent();
    void refreshBar();
    bool handleEscape();

    detail::NavigationBar* bar_ = nullptr;
    std::vector<QMetaObject::Connection> itemConnections_;
    QWidget* content_ = nullptr;
    NavigationBarAppearance appearance_;
    bool barHidden_ = false;
    bool transitioning_ = false;
};

}  // namespace kit::ui
