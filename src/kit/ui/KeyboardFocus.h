// Keyboard focus helpers for the kit's screens and controls: where the keyboard goes when a
// screen appears, and the focus ring a control draws while the keyboard is on it. Main thread only.
#pragma once

#include <QRectF>

class QKeyEvent;
class QPainter;
class QWidget;

namespace kit::ui {

// The first control inside `view` that Tab reaches, else `view` itself, so keys reach the screen
// that now shows instead of one hidden beneath it.
void focusFirstIn(QWidget* view);
// Puts the keyboard into `view` unless it already holds it.
void keepFocusIn(QWidget* view);

// The widget has the keyboard and it came there by the keyboard (Tab or a shortcut).
bool showsKeyboardFocus(const QWidget* widget);
// An accent ring around `rect`, drawn when showsKeyboardFocus(widget).
void drawFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius);

// Return or Enter without modifiers: the keys that press a focused button.
bool isReturnKey(const QKeyEvent* event);

}  // namespace kit::ui
