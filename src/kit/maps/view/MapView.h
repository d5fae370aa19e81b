// The map widget: Web Mercator in three map types, pan by dragging or the arrow keys, zoom by
// wheel, pinch, double click or the + and - keys, regions set by centre and metres (animated on
// the kit's animation scheduler), point ↔ coordinate conversion, annotations with views, and the
// user-location dot. Takes the keyboard focus when clicked. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kit/maps/Coordinate.h"
#include "kit/maps/MapType.h"
#include "kit/maps/view/Annotation.h"
#include "kit/maps/view/MapCamera.h"
#include "kit/maps/view/MapRenderer.h"
#include "rx/Disposable.h"

namespace kit::maps {

class TileService;

// Answers the view for an annotation; nothing means the default (a pin, or the user-location
// dot).
using AnnotationViewProvider = std::function<std::optional<AnnotationView>(const Annotation&)>;

class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAnimationDuration = 0.35;  // seconds
    // A double click or a + key doubles the scale; - halves it.
    static constexpr double kZoomStep = 2;
    // An arrow key moves the map by this part of the view's width or height.
    static constexpr double kPanFraction = 0.25;

    // Without a tile service the view draws the offline sources only.
    explicit MapView(QWidget* parent = nullptr);
    MapView(std::shared_ptr<TileService> tiles, MapRenderer renderer, QWidget* parent = nullptr);
    ~MapView() override;

    MapType mapType() const { return mapType_; }
    void setMapType(MapType type);

    // The region shown (which may be larger than the one asked for, to fit the view's shape).
    CoordinateRegion region() const { return camera().region(); }
    void setRegion(const CoordinateRegion& region, bool animated);
    void setRegion(Coordinate center, double latitudinalMeters, double longitudinalMeters,
                   bool animated);
    Coordinate centerCoordinate() const;
    void setCenterCoordinate(Coordinate center, bool animated);
    const MapCamera& camera() const;
    bool isAnimating() const { return animation_ != nullptr; }

    Coordinate convertPointToCoordinate(QPointF point) const;
    QPointF convertCoordinateToPoint(Coordinate coordinate) const;
    MapRect visibleMapRect() const { return camera().visibleRect(); }
    bool visibleRectContains(Coordinate coordinate) const;

    void addAnnotation(std::shared_ptr<Annotation> annotation);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAllAnnotations();
    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
    void setAnnotationViewProvider(AnnotationViewProvider provider);
    // The view in effect for the annotation: the provider's answer or the default.
    AnnotationView viewFor(const Annotation& annotation) const;
    // The annotation whose view is drawn at the point, topmost first; null when none.
    std::shared_ptr<Annotation> annotationAt(QPointF point) const;

    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return showsUserLocation_; }
    const std::shared_ptr<UserLocationAnnotation>& userLocation() const { return userLocation_; }

    // Draws the map as the widget shows it (for snapshots of the widget and tests).
    void renderTo(QPainter& painter) const;

signals:
    // After each change of the region: a set region (at the end of its animation), a pan, a
    // zoom step or a resize.
    void regionChanged(bool animated);
    // A click or tap that was not a drag, in widget coordinates.
    void tapped(QPointF point);
    // An annotation was dragged to a new coordinate and let go.
    void annotationDragged(kit::maps::Annotation* annotation);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Animation;
    struct Drag;

    // With `anchor`, frames keep that map point under that view point as the scale changes.
    void moveCamera(const MapCamera& camera, bool animated,
                    std::optional<std::pair<MapPoint, QPointF>> anchor = std::nullopt);
    // `from` at the scale `worldSize`, moved so that the map point `fixed` lies under `point`.
    static MapCamera zoomedAround(const MapCamera& from, MapPoint fixed, QPointF point,
                                  double worldSize);
    void zoomAround(QPointF point, double factor);
    // As a double click and the keys zoom: animated, the place under `point` held still.
    void animateZoomAround(QPointF point, double factor);
    // The region the view is heading to: the end of a running animation, or where it is.
    const MapCamera& destination() const;
    void stopAnimation();
    void step(const std::shared_ptr<Animation>& animation);
    bool isDark() const;
    // A hidden widget gets its resize event only when shown; the camera follows the size now.
    bool syncSize() const;

    MapRenderer renderer_;
    std::shared_ptr<TileService> tiles_;
    rx::Disposable tileSubscription_;
    MapType mapType_ = MapType::standard;
    mutable MapCamera camera_;
    std::optional<CoordinateRegion> pendingRegion_;  // re-fitted on resize until the user moves
    std::shared_ptr<Animation> animation_;
    std::unique_ptr<Drag> drag_;
    std::vector<std::shared_ptr<Annotation>> annotations_;
    AnnotationViewProvider viewProvider_;
    bool showsUserLocation_ = false;
    std::shared_ptr<UserLocationAnnotation> userLocation_;
};

}  // namespace kit::maps
