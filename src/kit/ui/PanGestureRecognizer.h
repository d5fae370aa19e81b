// A drag recognizer attached to a widget and everything inside it: it reports began, changed and
// ended (or cancelled) with the pointer's location in the widget. It only watches, so taps,
// clicks and scrolling inside the widget keep working alongside it. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

namespace kit::ui {

class PanGestureRecognizer : public QObject {
public:
    enum class State { possible, began, changed, ended, cancelled };

    // Owned by `view`; the action runs on every state change after the drag has begun.
    PanGestureRecognizer(QWidget* view, std::function<void(PanGestureRecognizer&)> action);

    QWidget* view() const;
    State state() const { return state_; }
    // Where the pointer is, in the view's coordinates.
    QPoint location() const { return location_; }
    // How far the pointer moved since the press.
    QPoint translation() const { return location_ - pressedAt_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // A press must move this far (in any direction) before the drag begins.
    static constexpr int kBeginDistance = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void finish(State state);
    void report(State state);

    std::function<void(PanGestureRecognizer&)> action_;
    QPoint pressedAt_;
    QPoint location_;
    State state_ = State::possible;
    bool pressed_ = false;
    bool enabled_ = true;
};

}  // namespace kit::ui
