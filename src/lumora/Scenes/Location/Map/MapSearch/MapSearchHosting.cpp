/*
 * Hosts at most one MapSearch and takes its size from it. The hosting view forwards the search
 * view's size hints and refreshes its own geometry whenever the search view asks for a new layout.
 * A tap that lands on the search view itself, outside its panel, dismisses the window's top screen
 * if that screen was presented.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchHosting.h"

#include <QEvent>
#include <QVBoxLayout>

#include "kit/ui/Colors.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"

MapSearchHosting::MapSearchHosting(QWidget* parent) : QWidget(parent) {
    auto* pin = new QVBoxLayout(this);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->setSpacing(0);
    kit::ui::setBackgroundColor(this, kit::ui::namedColor("clear"));
}

void MapSearchHosting::setRootView(MapSearch* view) {
    // The previous root view and its children are deleted. Passing null leaves the hosting view
    // empty.
    delete rootView_;
    rootView_ = view;
    if (!view) return;
    view->setParent(this);
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("clear"));
    layout()->addWidget(view);
    // This filter catches the root's LayoutRequest events, so size changes in the search view
    // propagate up through updateGeometry.
    view->installEventFilter(this);
    // The panel keeps its own clicks; what reaches the view itself fell beside the panel.
    new kit::ui::TapGestureRecognizer(view, [this](QPoint) { dismissTopPresentedScreen(); });
    updateGeometry();
}

void MapSearchHosting::dismissTopPresentedScreen() {
    auto* window = dynamic_cast<kit::ui::Window*>(QWidget::window());
    if (!window) return;
    kit::ui::ViewController* top = kit::ui::topViewController(window->rootViewController());
    // A screen that was not presented, such as the window's root, is never dismissed by a tap.
    if (top && top->presentingViewController()) top->dismiss(true);
}

bool MapSearchHosting::eventFilter(QObject* watched, QEvent* event) {
    // The content's size changed: so did this view's.
    if (watched == rootView_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::eventFilter(watched, event);
}

// With no root view, this falls back to the plain widget hints.
QSize MapSearchHosting::sizeHint() const {
    return rootView_ ? rootView_->sizeHint() : QWidget::sizeHint();
}

QSize MapSearchHosting::minimumSizeHint() const {
    return rootView_ ? rootView_->minimumSizeHint() : QWidget::minimumSizeHint();
}
