// Animatable view properties on plain QWidgets: frame, alpha, background colour, and the tint
// adjustment mode. Inside an animate() block the setters record a change that the animation
// interpolates; elsewhere they apply at once. Main thread only.
#pragma once

#include <QColor>
#include <QRect>

class QWidget;

namespace kit::ui {

QRect frame(const QWidget* view);
void setFrame(QWidget* view, const QRect& frame);

// 1 is opaque, 0 invisible (the widget keeps taking its place and its events).
qreal alpha(const QWidget* view);
void setAlpha(QWidget* view, qreal alpha);

// An invalid colour means no background (the parent shows through).
QColor backgroundColor(const QWidget* view);
void setBackgroundColor(QWidget* view, const QColor& color);

// automatic follows the ancestors; dimmed greys the accent content of the view and everything
// inside it. Changes apply at once, also inside an animation block.
enum class TintAdjustmentMode { automatic, normal, dimmed };

TintAdjustmentMode tintAdjustmentMode(const QWidget* view);
void setTintAdjustmentMode(QWidget* view, TintAdjustmentMode mode);
// The mode in effect: the view's own unless automatic, else the nearest ancestor's.
TintAdjustmentMode effectiveTintAdjustmentMode(const QWidget* view);
// The accent colour to draw the view's interactive content in, greyed while dimmed.
QColor tintColor(const QWidget* view);

}  // namespace kit::ui
