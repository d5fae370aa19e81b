// A remembered place's map snapshot in a rounded square. The stored picture is drawn straight
// into the frame at the screen's pixel ratio, so a 160-pixel snapshot stays sharp in an 80-point
// frame on a ratio-2 screen. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

class MapSnapshotImageView : public QWidget {
public:
    static constexpr qreal kCornerRadius = 8;

    explicit MapSnapshotImageView(QWidget* parent = nullptr);

    const std::optional<QImage>& image() const { return image_; }
    // None draws a quiet placeholder square.
    void setImage(std::optional<QImage> image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};
