// A tap recognizer attached to a widget: a press and release close together, inside the
// widget, fire the action. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

namespace kit::ui {

class TapGestureRecognizer : public QObject {
public:
    // Owned by `view`; the action runs after the release, with the tap location in the view.
    TapGestureRecognizer(QWidget* view, std::function<void(QPoint)> action);

    QWidget* view() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QPoint)> action_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool enabled_ = true;
};

}  // namespace kit::ui
