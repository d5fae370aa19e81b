// A left click as the window system delivers it: press and release at a point of a widget
// (widget coordinates), or at its middle. Main thread; needs a QApplication.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace test_support {

inline void click(QWidget* widget, QPoint at) {
    ASSERT_TRUE(widget);
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    click(widget, widget->rect().center());
}

}  // namespace test_support
