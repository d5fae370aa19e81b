/*
 * A QWidget that shows the map. camera_ holds what is drawn; it is changed by moveCamera() and its
 * animation frames, zoomAround(), mouse drags and syncSize(), and each change is clamped and
 * followed by a repaint and, except while dragging the map, by regionChanged. syncSize() adopts
 * the widget's size into camera_ whenever the camera is read. Until the user pans or zooms, it
 * re-fits the region last given to setRegion() (pendingRegion_). Animations blend between two
 * cameras on the UI animation scheduler about once a frame, and any new move or press stops the
 * running one. paintEvent draws the map through MapRenderer, asks the TileService for missing
 * tiles, and draws the user location and annotations on top.
 */
#include "kit/maps/view/MapView.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/maps/view/TileService.h"
#include "kit/ui/Animation.h"

namespace kit::maps {

namespace {

// About one frame at 60 frames per second.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
constexpr double kDragThreshold = 4;  // points a press may wander and still be a tap

}  // namespace

struct MapView::Animation {
    MapCamera from;
    MapCamera to;
    rx::Scheduler::Clock::time_point start;
    rx::SchedulerPtr scheduler;
    rx::Disposable nextFrame;
    // The map point that must stay under the view point during an animated zoom; it is set only by
    // animateZoomAround().
    std::optional<std::pair<MapPoint, QPointF>> anchor;
};

struct MapView::Drag {
    QPointF pressPoint;
    QPointF lastPoint;
    bool moved = false;
    std::shared_ptr<Annotation> annotation;  // dragged instead of the map
    // Keeps a dragged annotation from jumping to put its coordinate under the pointer.
    QPointF grabOffset;                      // press point minus the annotation's point
};

MapView::MapView(QWidget* parent) : MapView(nullptr, MapRenderer(), parent) {}

MapView::MapView(std::shared_ptr<TileService> tiles, MapRenderer renderer, QWidget* parent)
    : QWidget(parent),
      renderer_(std::move(renderer)),
      tiles_(std::move(tiles)),
      userLocation_(std::make_shared<UserLocationAnnotation>()) {
    setMouseTracking(false);
    // Focus on click (and Tab) so the keys zoom and pan the map the user last touched.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setMinimumSize(40, 40);
    // Before the widget is shown its size can be zero, so the camera starts at least 1 x 1.
    camera_.viewSize = QSizeF(std::max(width(), 1), std::max(height(), 1));
    camera_ = camera_.clamped();
    // The user-location annotation lives as long as the view, so its changes repaint directly.
    connect(userLocation_.get(), &Annotation::changed, this, [this] { update(); });
    if (tiles_) {
        // The handler runs on a service thread; posting to the widget is safe while the
        // subscription lives, and the destructor ends it first.
        tileSubscription_ = tiles_->onTileArrived([this] {
            QMetaObject::invokeMethod(
                this, [this] { update(); }, Qt::QueuedConnection);
        });
    }
}

MapView::~MapView() {
    tileSubscription_.dispose();
    // Stopping the animation cancels its scheduled frame. The frame callback also holds only a
    // weak pointer and a QPointer, so a frame that still fires does nothing.
    stopAnimation();
}

void MapView::setMapType(MapType type) {
    if (type == mapType_) return;
    mapType_ = type;
    update();
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    // An invalid centre leaves the camera unchanged.
    if (!isValidCoordinate(region.center)) return;
    // The size is synced so the region fits the widget as it is now. pendingRegion_ keeps the
    // region so that a later resize fits it again.
    syncSize();
    pendingRegion_ = region;
    moveCamera(MapCamera::fitting(region, camera_.viewSize), animated);
}

void MapView::setRegion(Coordinate center, double latitudinalMeters, double longitudinalMeters,
                        bool animated) {
    setRegion(CoordinateRegion::withDistance(center, latitudinalMeters, longitudinalMeters),
              animated);
}

Coordinate MapView::centerCoordinate() const {
    return coordinateForMapPoint(camera_.center);
}

void MapView::setCenterCoordinate(Coordinate center, bool animated) {
    if (!isValidCoordinate(center)) return;
    MapCamera target = camera();
    target.center = mapPointForCoordinate(center);
    // An explicit centre drops the pending region, so a resize keeps this centre and scale instead
    // of re-fitting.
    pendingRegion_.reset();
    moveCamera(target.clamped(), animated);
}

Coordinate MapView::convertPointToCoordinate(QPointF point) const {
    return camera().coordinateAt(point);
}

QPointF MapView::convertCoordinateToPoint(Coordinate coordinate) const {
    return camera().viewPointFor(coordinate);
}

bool MapView::visibleRectContains(Coordinate coordinate) const {
    return camera().contains(coordinate);
}

void MapView::addAnnotation(std::shared_ptr<Annotation> annotation) {
    // Null and already-added annotations are ignored, so each one is connected only once.
    if (!annotation ||
        std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end())
        return;
    connect(annotation.get(), &Annotation::changed, this, [this] { update(); });
    annotations_.push_back(std::move(annotation));
    update();
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    const auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) return;
    // Drops every connection from the annotation to this view, including the one made in
    // addAnnotation().
    disconnect(annotation.get(), nullptr, this, nullptr);
    // A drag of the removed annotation ends with it, so a later move cannot set its coordinate.
    if (drag_ && drag_->annotation == annotation) drag_.reset();
    annotations_.erase(it);
    update();
}

void MapView::removeAllAnnotations() {
    while (!annotations_.empty()) removeAnnotation(annotations_.back());
}

void MapView::setAnnotationViewProvider(AnnotationViewProvider provider) {
    viewProvider_ = std::move(provider);
    update();
}

AnnotationView MapView::viewFor(const Annotation& annotation) const {
    if (viewProvider_) {
        // The provider may return nothing for some annotations; those get the default look.
        if (auto view = viewProvider_(annotation)) return *view;
    }
    return annotation.isUserLocation() ? AnnotationView::userLocation() : AnnotationView::pin();
}

std::shared_ptr<Annotation> MapView::annotationAt(QPointF point) const {
    // Searched from the back because later annotations are drawn on top. The user-location dot is
    // not in this list and is never hit.
    for (auto it = annotations_.rbegin(); it != annotations_.rend(); ++it) {
        QPointF anchor;
        // Rendered at ratio 1 only to learn its size and anchor in points.
        const QImage image = viewFor(**it).render(1, &anchor);
        const QPointF at = convertCoordinateToPoint((*it)->coordinate());
        const QRectF rect(at - anchor, image.deviceIndependentSize());
        if (rect.contains(point)) return *it;
    }
    return nullptr;
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    update();
}

bool MapView::isDark() const {
    return palette().color(QPalette::Window).lightness() < 128;
}

void MapView::renderTo(QPainter& painter) const {
    MapRenderOptions options;
    options.type = mapType_;
    options.dark = isDark();
    // Without a paint device, one pixel per point is assumed.
    options.pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (tiles_) options.tiles = tiles_->layer(mapType_);
    const auto result = renderer_.render(painter, camera(), options);
    // Missing tiles are requested on every paint. When one arrives, the tile subscription
    // schedules a repaint that draws it.
    if (tiles_ && !result.missingTiles.empty()) tiles_->request(mapType_, result.missingTiles);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto draw = [&](const Annotation& annotation) {
        QPointF anchor;
        const QImage image = viewFor(annotation).render(options.pixelRatio, &anchor);
        // Null images draw nothing.
        if (image.isNull()) return;
        const QPointF at = convertCoordinateToPoint(annotation.coordinate());
        painter.drawImage(QRectF(at - anchor, image.deviceIndependentSize()), image);
    };
    // The dot is drawn first, so annotations lie above it.
    if (showsUserLocation_ && userLocation_->hasCoordinate()) draw(*userLocation_);
    for (const auto& annotation : annotations_) draw(*annotation);
    painter.restore();
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderTo(painter);
}

// Returns whether the size changed. Without a pending region the centre and scale are kept, but
// clamped() may raise worldSize to the new height.
bool MapView::syncSize() const {
    const QSizeF size(std::max(width(), 1), std::max(height(), 1));
    if (camera_.viewSize == size) return false;
    MapCamera camera = camera_;
    camera.viewSize = size;
    if (pendingRegion_) camera = MapCamera::fitting(*pendingRegion_, size);
    // A running animation's target takes the new size, so it does not end on a stale one.
    if (animation_) animation_->to.viewSize = size;
    camera_ = camera.clamped();
    return true;
}

const MapCamera& MapView::camera() const {
    // Every read syncs first, so callers get a camera that matches the widget even before a resize
    // event arrives.
    syncSize();
    return camera_;
}

void MapView::resizeEvent(QResizeEvent*) {
    // When the camera already had this size, nothing changes and nothing is emitted.
    if (!syncSize()) return;
    update();
    emit regionChanged(false);
}

void MapView::moveCamera(const MapCamera& target, bool animated,
                         std::optional<std::pair<MapPoint, QPointF>> anchor) {
    // Any running animation ends first, so the last request wins.
    stopAnimation();
    auto scheduler = kit::ui::animationScheduler();
    // Without a scheduler the move jumps, though regionChanged still carries the animated flag as
    // asked.
    if (!animated || !scheduler) {
        camera_ = target;
        update();
        emit regionChanged(animated);
        return;
    }
    auto animation = std::make_shared<Animation>();
    animation->from = camera_;
    animation->to = target;
    // Across 180° the short way round.
    animation->to.center.x += std::round(camera_.center.x - target.center.x);
    animation->anchor = anchor;
    animation->scheduler = scheduler;
    animation->start = scheduler->now();
    animation_ = animation;
    step(animation);
}

void MapView::step(const std::shared_ptr<Animation>& animation) {
    // A frame from an animation that has since been replaced or stopped does nothing.
    if (animation != animation_) return;
    const double elapsed =
        std::chrono::duration<double>(animation->scheduler->now() - animation->start).count();
    const double t = elapsed / kAnimationDuration;
    // The small tolerance finishes the animation when the timer fires a hair early, rather than
    // scheduling a frame of almost no length.
    if (t >= 1 - 1e-6) {
        camera_ = animation->to.clamped();
        animation_.reset();
        update();
        emit regionChanged(true);
        return;
    }
    // Scale moves evenly in zoom levels, so zooming feels steady at every scale.
    const double p = kit::ui::easeInOutProgress(t);
    MapCamera camera = animation->to;
    camera.center.x =
        animation->from.center.x + (animation->to.center.x - animation->from.center.x) * p;
    camera.center.y =
        animation->from.center.y + (animation->to.center.y - animation->from.center.y) * p;
    // Interpolates in log space: from 256 to 1024, p = 0.5 gives 512, one zoom level per half.
    camera.worldSize =
        std::exp2(std::log2(animation->from.worldSize) +
                  (std::log2(animation->to.worldSize) - std::log2(animation->from.worldSize)) * p);
    // Re-applied each frame so the anchored place stays under the pointer as the scale changes.
    if (const auto& anchor = animation->anchor)
        camera = zoomedAround(camera, anchor->first, anchor->second, camera.worldSize);
    camera_ = camera.clamped();
    update();
    const auto remaining = std::chrono::duration_cast<rx::Scheduler::Duration>(
        std::chrono::duration<double>(kAnimationDuration - elapsed));
    std::weak_ptr<Animation> weak = animation;
    QPointer<MapView> self(this);
    // The next frame waits one frame interval or the remaining time, whichever is shorter, so the
    // last frame lands at the end.
    animation->nextFrame = animation->scheduler->scheduleAfter(
        std::min<rx::Scheduler::Duration>(kFrameInterval, remaining), [weak, self] {
            auto locked = weak.lock();
            if (locked && self) self->step(locked);
        });
}

void MapView::stopAnimation() {
    if (!animation_) return;
    animation_->nextFrame.dispose();
    animation_.reset();
}

MapCamera MapView::zoomedAround(const MapCamera& from, MapPoint fixed, QPointF point,
                                double worldSize) {
    MapCamera camera = from;
    camera.worldSize = worldSize;
    // Clamping first fixes worldSize. The centre is then solved so that viewPointFor(fixed) equals
    // point. For a view 400 points wide, with point x 300, fixed.x 0.5 and worldSize 1000, the
    // centre x is 0.5 - 100 / 1000 = 0.4.
    camera = camera.clamped();
    camera.center = {fixed.x - (point.x() - camera.viewSize.width() / 2) / camera.worldSize,
                     fixed.y - (point.y() - camera.viewSize.height() / 2) / camera.worldSize};
    // Near the top or bottom of the world this clamp can shift the centre, so the fixed point may
    // end off the pointer.
    return camera.clamped();
}

void MapView::zoomAround(QPointF point, double factor) {
    // Rejects zero, negative, infinite and NaN factors; the negated comparison is what catches
    // NaN.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    stopAnimation();
    syncSize();
    pendingRegion_.reset();
    // Zooms at once, without an animation.
    camera_ = zoomedAround(camera_, camera_.mapPointAt(point), point, camera_.worldSize * factor);
    update();
    emit regionChanged(false);
}

const MapCamera& MapView::destination() const {
    syncSize();
    // While animating, this is where the camera is heading, not where it is.
    return animation_ ? animation_->to : camera_;
}

void MapView::animateZoomAround(QPointF point, double factor) {
    syncSize();
    pendingRegion_.reset();
    // The place under the pointer is taken from what is drawn now; the scale continues from
    // where a running zoom was heading, so quick repeats add up.
    const MapPoint fixed = camera_.mapPointAt(point);
    // Both the target centre and the scale come from the destination, and the fixed point from
    // what is drawn now.
    const MapCamera target =
        zoomedAround(destination(), fixed, point, destination().worldSize * factor);
    moveCamera(target, true, std::pair{fixed, point});
}

bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a relative change, so 1 + value is the scale factor.
            zoomAround(gesture->position(), 1 + gesture->value());
            return true;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomAround(mapFromGlobal(pinch->centerPoint()), pinch->scaleFactor());
            // The pinch is accepted even when its scale did not change, so the base class never
            // sees it.
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

void MapView::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class and start no drag.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    stopAnimation();
    drag_ = std::make_unique<Drag>();
    drag_->pressPoint = drag_->lastPoint = event->position();
    // Only annotations whose view is draggable are grabbed; a press anywhere else starts a map
    // pan.
    if (auto annotation = annotationAt(event->position());
        annotation && viewFor(*annotation).draggable) {
        drag_->annotation = annotation;
        drag_->grabOffset = event->position() - convertCoordinateToPoint(annotation->coordinate());
    }
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_) return QWidget::mouseMoveEvent(event);
    const QPointF point = event->position();
    // Motion stays under the 4-point threshold until it crosses it once; after that, every move
    // counts.
    if (!drag_->moved && QLineF(point, drag_->pressPoint).length() < kDragThreshold) return;
    drag_->moved = true;
    syncSize();
    if (drag_->annotation) {
        drag_->annotation->setCoordinate(convertPointToCoordinate(point - drag_->grabOffset));
    } else {
        pendingRegion_.reset();
        // Pans by the motion since the last event. Dividing by worldSize turns points into map
        // points, so 20 points at worldSize 2048 moves the centre about 0.0098.
        const QPointF delta = point - drag_->lastPoint;
        MapCamera camera = camera_;
        camera.center.x -= delta.x() / camera.worldSize;
        camera.center.y -= delta.y() / camera.worldSize;
        camera_ = camera.clamped();
        update();
    }
    drag_->lastPoint = point;
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // drag_ is emptied before any signal is emitted, so handlers see no drag in progress.
    const auto drag = std::move(drag_);
    event->accept();
    // A press that never crossed the threshold counts as a tap, even on a draggable annotation.
    if (!drag->moved) {
        emit tapped(event->position());
    } else if (drag->annotation) {
        emit annotationDragged(drag->annotation.get());
    } else {
        emit regionChanged(false);
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    animateZoomAround(event->position(), kZoomStep);
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // Wheels report 120 units per notch. One notch gives a factor of 2^0.5, about 1.414, half a
    // zoom level; negative deltas zoom out.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return QWidget::wheelEvent(event);
    zoomAround(event->position(), std::exp2(steps / 2));
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    // Shift makes "+" on many layouts and the keypad sets its own flag. Ctrl zooms too, as it
    // does in browsers and viewers; other modifiers belong to the window's shortcuts.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool zoomKey = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal ||
                         event->key() == Qt::Key_Minus || event->key() == Qt::Key_Underscore;
    // Shift and keypad are always allowed, and Ctrl only for the zoom keys, so Ctrl with an arrow
    // goes to the base class.
    const Qt::KeyboardModifiers allowed =
        Qt::ShiftModifier | Qt::KeypadModifier | (zoomKey ? Qt::ControlModifier : Qt::NoModifier);
    if (modifiers & ~allowed) return QWidget::keyPressEvent(event);
    double zoom = 1;
    QPointF pan;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoom = kZoomStep;
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            zoom = 1 / kZoomStep;
            break;
        case Qt::Key_Left:
            pan = {-1, 0};
            break;
        case Qt::Key_Right:
            pan = {1, 0};
            break;
        case Qt::Key_Up:
            pan = {0, -1};
            break;
        case Qt::Key_Down:
            pan = {0, 1};
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
    if (zoom != 1) {
        const QSizeF size = camera().viewSize;
        // Keyboard zoom is animated around the view's centre.
        animateZoomAround(QPointF(size.width() / 2, size.height() / 2), zoom);
        return;
    }
    pendingRegion_.reset();
    // From where a running move is heading, so a held key keeps going.
    MapCamera target = destination();
    // Each press pans kPanFraction of the view's width or height, converted from points to map
    // points at the destination's scale.
    target.center.x += pan.x() * kPanFraction * target.viewSize.width() / target.worldSize;
    target.center.y += pan.y() * kPanFraction * target.viewSize.height() / target.worldSize;
    moveCamera(target.clamped(), true);
}

}  // namespace kit::maps
