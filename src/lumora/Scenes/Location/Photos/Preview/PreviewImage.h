// The previewed photo: the whole picture, fitted into the view keeping its aspect ratio, centred,
// clipped to a rounded rectangle (continuous corners of radius 8). Drawn from a copy scaled to
// the screen's device pixels, so it stays sharp on high-density screens. Clicks on the photo stay
// with it. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class PreviewImage : public QWidget {
public:
    static constexpr double kCornerRadius = 8;

    explicit PreviewImage(QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return image_; }
    // The part of the view the photo covers.
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    // image_ scaled to the last drawn size in device pixels.
    QImage scaled_;
};
