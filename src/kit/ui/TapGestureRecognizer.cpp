/*
 * Filters the mouse events of its parent widget: a left press is recorded and consumed, and the
 * next release fires the action when it lies within 10 px (Manhattan distance) of the press and
 * inside the widget. While disabled, events pass through untouched.
 */
#include "kit/ui/TapGestureRecognizer.h"

#include <QMouseEvent>
#include <QWidget>

namespace kit::ui {
namespace {

constexpr int kSlop = 10;

}  // namespace

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, std::function<void(QPoint)> action)
    : QObject(view), action_(std::move(action)) {
    view->installEventFilter(this);
}

QWidget* TapGestureRecognizer::view() const {
    return static_cast<QWidget*>(QObject::parent());
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view() || !enabled_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        pressed_ = true;
        pressedAt_ = mouse->position().toPoint();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressed_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressed_ = false;
        const QPoint at = mouse->position().toPoint();
        if ((at - pressedAt_).manhattanLength() <= kSlop && view()->rect().contains(at) &&
            action_) {
            // The action may release the view; keep nothing of it afterwards.
            auto action = action_;
            action(at);
        }
        // The release is consumed even when no tap fires, matching the consumed press.
        return true;
    }
    return false;
}

}  // namespace kit::ui
