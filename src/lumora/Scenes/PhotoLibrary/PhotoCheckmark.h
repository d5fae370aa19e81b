// The round accent badge with a white check drawn on selected grid photos. No state of its
// own; main thread only.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <array>

class PhotoCheckmark : public QWidget {
public:
    explicit PhotoCheckmark(QWidget* parent = nullptr);

    // The three points of the check for a badge of `bounds`, in badge coordinates.
    static std::array<QPointF, 3> checkPoints(const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
};
