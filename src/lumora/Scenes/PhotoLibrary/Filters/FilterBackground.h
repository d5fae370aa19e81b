// The rounded plate behind a filter bar control; a capsule unless given a smaller corner radius.
// Main thread only.
#pragma once

#include <QWidget>

class FilterBackground : public QWidget {
public:
    // A negative radius draws a capsule.
    explicit FilterBackground(qreal cornerRadius = -1, QWidget* parent = nullptr);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
};
