// Points shown over a map view (a settable coordinate and a title) and the look of each: a
// tinted pin, an image of the caller's, or the user-location dot. Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

#include "kit/maps/Coordinate.h"

namespace kit::maps {

class Annotation : public QObject {
    Q_OBJECT
public:
    explicit Annotation(Coordinate coordinate = {}, QString title = {});
    ~Annotation() override;

    Coordinate coordinate() const { return coordinate_; }
    void setCoordinate(Coordinate coordinate);
    QString title() const { return title_; }
    void setTitle(QString title);

    virtual bool isUserLocation() const { return false; }

signals:
    // The coordinate or title changed; a map showing it redraws.
    void changed();

private:
    Coordinate coordinate_;
    QString title_;
};

// The device's position; a map view shows it while it shows the user location and it has a
// coordinate.
class UserLocationAnnotation : public Annotation {
    Q_OBJECT
public:
    using Annotation::Annotation;
    bool isUserLocation() const override { return true; }

    bool hasCoordinate() const { return hasCoordinate_; }
    void setHasCoordinate(bool has);

private:
    bool hasCoordinate_ = false;
};

struct AnnotationView {
    enum class Style { pin, image, userLocation };

    Style style = Style::pin;
    QImage image;          // Style::image; drawn centred on the coordinate plus the offset
    QColor tintColor;      // the pin's colour; recolours an image's opaque pixels when valid
    QPointF centerOffset;  // in points
    bool draggable = false;

    static AnnotationView pin(QColor tint = QColor(231, 76, 60));
    static AnnotationView withImage(QImage image, QColor tint = {});
    static AnnotationView userLocation();

    // What gets drawn, at that many pixels per point, and where its anchor (the point that sits
    // on the coordinate) lies inside it, in points.
    QImage render(double pixelRatio, QPointF* anchor) const;
};

}  // namespace kit::maps
