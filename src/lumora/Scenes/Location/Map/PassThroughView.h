// A transparent layer for controls over the map: a click on the layer itself falls through to
// whatever lies beneath, while its child widgets take clicks as usual. Main thread only.
#pragma once

#include <QWidget>

class PassThroughView : public QWidget {
public:
    explicit PassThroughView(QWidget* parent = nullptr);

    // Where the layer takes the mouse: its shown children's frames.
    QRegion hitRegion() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHitRegion();
};
