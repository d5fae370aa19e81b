// A map snapshot with a red pin over its centre, as the place summary shows a location. The
// picture fills the view (cropped to keep its aspect); the pin stands in a frame 20 points high.
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class MapSnapshot : public QWidget {
public:
    static constexpr double kPinPointSize = 18;
    static constexpr int kPinFrameHeight = 20;

    explicit MapSnapshot(QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // Clips the picture to a rounded rectangle with continuous corners; 0 (the default) does not.
    void setCornerRadius(double radius);
    // Where the pin is drawn, in this view's coordinates.
    QRect pinFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    double cornerRadius_ = 0;
};
