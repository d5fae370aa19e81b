/*
 * Decides where keyboard focus goes when a view appears and when a focus ring shows. focusFirstIn
 * walks Qt's tab chain, and keepFocusIn calls it only when focus is outside the view or invisible.
 * The ring is drawn only while the window records a keyboard-driven focus change.
 */
#include "kit/ui/KeyboardFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include "kit/ui/View.h"

namespace kit::ui {

void focusFirstIn(QWidget* view) {
    if (!view) return;
    // The focus chain spans the whole window, so the walk skips widgets outside view and stops
    // after one full lap back to view.
    for (QWidget* next = view->nextInFocusChain(); next && next != view;
         next = next->nextInFocusChain()) {
        if (!view->isAncestorOf(next)) continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(view) && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    view->setFocus(Qt::OtherFocusReason);
}

void keepFocusIn(QWidget* view) {
    if (!view) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == view || view->isAncestorOf(focused)) && focused->isVisible()) return;
    focusFirstIn(view);
}

bool showsKeyboardFocus(const QWidget* widget) {
    return widget && widget->hasFocus() &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void drawFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius) {
    if (!showsKeyboardFocus(widget)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tintColor(widget), 2.5));
    // Insetting by half the 2.5-wide pen keeps the stroke inside rect rather than clipped at its
    // edge.
    painter.drawRoundedRect(rect.adjusted(1.25, 1.25, -1.25, -1.25), radius, radius);
    painter.restore();
}

bool isReturnKey(const QKeyEvent* event) {
    // KeypadModifier is masked so the keypad's Enter, which carries it, still counts.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

}  // namespace kit::ui
