#include "kit/ui/PanGestureRecognizer.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kit::ui {

PanGestureRecognizer::PanGestureRecognizer(QWidget* view,
                                           std::function<void(PanGestureRecognizer&)> action)
    : QObject(view), action_(std::move(action)) {
    watch(view);
}

QWidget* PanGestureRecognizer::view() const {
    return static_cast<QWidget*>(QObject::parent());
}

void PanGestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) finish(State::cancelled);
}

// Mouse events go to the widget under the pointer, so every descendant is watched, including
// cells added later.
void PanGestureRecognizer::watch(QObject* object) {
    if (!object->isWidgetType()) return;
    object->installEventFilter(this);
    for (QObject* child : object->children()) watch(child);
}

bool PanGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            watch(static_cast<QChildEvent*>(event)->child());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
    }
    if (!enabled_ || !watched->isWidgetType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child ignores travels on to its parent and passes here again; positions taken
    // from the screen make the repeat land on the same point, which changes nothing.
    const QPoint at = view()->mapFromGlobal(mouse->globalPosition()).toPoint();

    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        pressed_ = true;
        pressedAt_ = at;
        location_ = at;
        state_ = State::possible;
        return false;
    }
    if (!pressed_) return false;
    if (event->type() == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) {
            finish(State::cancelled);
            return false;
        }
        if (at == location_ && state_ != State::possible) return false;
        location_ = at;
        if (state_ == State::possible) {
            if (translation().manhattanLength() < kBeginDistance) return false;
            report(State::began);
        } else {
            report(State::changed);
        }
        return false;
    }
    if (mouse->button() == Qt::LeftButton) {
        location_ = at;
        finish(State::ended);
    }
    return false;
}

void PanGestureRecognizer::finish(State state) {
    const bool began = state_ == State::began || state_ == State::changed;
    pressed_ = false;
    if (began) report(state);
    state_ = State::possible;
}

void PanGestureRecognizer::report(State state) {
    state_ = state;
    if (action_) {
        // The action may release the view and with it this recognizer.
        QPointer<QObject> alive(this);
        auto action = action_;
        action(*this);
        if (!alive) return;
    }
}

}  // namespace kit::ui
