// A transparent layer for controls over the map: a click on the layer itself falls through to
// whatever lies beneath, while its child widgets take clicks as usual. Main thread only.
#pragma once

#include <QWidget>

class PassThroughView : public QWidget {
public:
    explicit PassThroughView(QWidget* parent = nullptr);

    // Where the layer takes the mouse: the frames of its shown children that take the mouse
    // themselves (a child transparent for mouse events lets clicks through as well).
    QRegion hitRegion() const;
    // Follows moves, resizes, shows and hides of the children by itself; call after changing a
    // child's transparency for mouse events.
    void updateHitRegion();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
