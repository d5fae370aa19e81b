/*
 * Drives three graphics effects from one clock type. EffectClock measures seconds since it started
 * on the animation scheduler and calls update() on its effect about every 16 ms, so each repaint
 * reads a new time. ShimmerEffect turns that time into a band position and masks the source
 * pixmap's alpha with a gradient. BlinkingEffect turns it into an opacity along a cosine, and
 * RotationEffect turns it into an angle. Each effect owns its clock, and a stopped or
 * scheduler-less clock reports zero seconds, which gives the still frame.
 */
#include "kit/ui/Effects.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QtMath>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/ui/Animation.h"
#include "rx/Disposable.h"

namespace kit::ui {

namespace detail {

// Seconds since start on the animation scheduler, and a repaint of the effect at every frame
// while running.
class EffectClock {
public:
    explicit EffectClock(QGraphicsEffect* effect) : effect_(effect) {}
    ~EffectClock() { frame_.dispose(); }

    void setRunning(bool running) {
        // A call with the current state is ignored, so restyling an active shimmer keeps its start
        // time, and the band jumps when only the speed changes. Stopping disposes the pending
        // frame. Starting reads the scheduler afresh and restarts time at zero.
        if (running == running_) return;
        running_ = running;
        frame_.dispose();
        if (!running) return;
        scheduler_ = animationScheduler();
        if (!scheduler_) return;
        start_ = scheduler_->now();
        scheduleFrame();
    }

    double seconds() const {
        if (!running_ || !scheduler_) return 0;
        return std::chrono::duration<double>(scheduler_->now() - start_).count();
    }

private:
    void scheduleFrame() {
        // Each frame schedules the next one. It re-checks running_ in case it fires after a stop.
        // effect_ is a QPointer, so a destroyed effect is skipped.
        frame_ = scheduler_->scheduleAfter(std::chrono::milliseconds(16), [this] {
            if (!running_) return;
            if (effect_) effect_->update();
            scheduleFrame();
        });
    }

    QPointer<QGraphicsEffect> effect_;
    rx::SchedulerPtr scheduler_;
    rx::Scheduler::Clock::time_point start_;
    rx::Disposable frame_;
    bool running_ = false;
};

}  // namespace detail

ShimmerEffect::ShimmerEffect(ShimmerStyle style, QObject* parent)
    : QGraphicsEffect(parent), clock_(std::make_unique<detail::EffectClock>(this)) {
    setStyle(style);
}

ShimmerEffect::~ShimmerEffect() = default;

void ShimmerEffect::setStyle(const ShimmerStyle& style) {
    style_ = style;
    clock_->setRunning(style.active);
    update();
}

double ShimmerEffect::phase() const {
    if (!style_.active) return 0;
    // Counts sweeps since the start and keeps the fractional part: speed 0.15 after 1 s gives 1.5
    // sweeps, so phase is 0.5.
    const double sweeps = clock_->seconds() * style_.speed * 10;
    return sweeps - std::floor(sweeps);
}

void ShimmerEffect::draw(QPainter* painter) {
    if (!style_.active) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (pixmap.isNull()) return;

    {
        // Keep the drawing's own alpha and scale it by a band along the sweep direction.
        QPainter mask(&pixmap);
        // DestinationIn keeps the pixmap's colour and multiplies its alpha by the gradient's
        // alpha, so transparent pixels stay transparent.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QSizeF size = pixmap.deviceIndependentSize();
        const double radians = qDegreesToRadians(style_.angle);
        const QPointF direction(std::cos(radians), std::sin(radians));
        // The sweep runs across the whole pixmap along `direction`, band outside at both ends.
        const double reach =
            std::abs(direction.x()) * size.width() + std::abs(direction.y()) * size.height();
        const QPointF centre(size.width() / 2, size.height() / 2);
        const QPointF from = centre - direction * reach;
        const QPointF to = centre + direction * reach;
        QLinearGradient band(from, to);
        const double opacity = std::clamp(style_.opacity, 0.0, 1.0);
        const QColor dim(0, 0, 0, qRound(255 * opacity * kShimmerBaseOpacity));
        const QColor bright(0, 0, 0, qRound(255 * opacity));
        // The full gradient spans twice the reach; the band moves over its middle half.
        const double at = 0.25 + 0.5 * phase();
        const double halfWidth = 0.08;
        band.setColorAt(0, dim);
        // Clamped so that stops near either end stay within the gradient's 0 to 1 range.
        band.setColorAt(std::max(0.0, at - halfWidth), dim);
        band.setColorAt(at, bright);
        band.setColorAt(std::min(1.0, at + halfWidth), dim);
        band.setColorAt(1, dim);
        mask.fillRect(QRectF(QPointF(0, 0), size), band);
    }
    const QTransform saved = painter->worldTransform();
    // The pixmap is in device pixels, so it is drawn with an identity transform at its device
    // offset, and then the caller's transform is restored.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, pixmap);
    painter->setWorldTransform(saved);
}

// A period that is not positive becomes 1 s, and the minimum opacity is clamped to 0 to 1.
BlinkingEffect::BlinkingEffect(double period, double minimumOpacity, QObject* parent)
    : QGraphicsEffect(parent),
      period_(period > 0 ? period : 1.0),
      minimumOpacity_(std::clamp(minimumOpacity, 0.0, 1.0)),
      clock_(std::make_unique<detail::EffectClock>(this)) {
    clock_->setRunning(true);
}

BlinkingEffect::~BlinkingEffect() = default;

double BlinkingEffect::opacity() const {
    // Cosine of the elapsed fraction of a period: 1 at the start and 0 half-way. With minimum 0.2,
    // a quarter period gives 0.2 + 0.8 × 0.5 = 0.6.
    const double wave = 0.5 + 0.5 * std::cos(2 * M_PI * clock_->seconds() / period_);
    return minimumOpacity_ + (1 - minimumOpacity_) * wave;
}

void BlinkingEffect::draw(QPainter* painter) {
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    drawSource(painter);
    painter->restore();
}

RotationEffect::RotationEffect(double period, QObject* parent)
    : QGraphicsEffect(parent),
      period_(period > 0 ? period : 1.0),
      clock_(std::make_unique<detail::EffectClock>(this)) {
    clock_->setRunning(true);
}

RotationEffect::~RotationEffect() = default;

void RotationEffect::setRunning(bool running) {
    // Stopping makes seconds() zero, so the drawing snaps back to 0 degrees, and a restart begins
    // from there.
    clock_->setRunning(running);
    update();
}

double RotationEffect::angle() const {
    const double turns = clock_->seconds() / period_;
    // Whole turns are dropped: 2.5 s at a 1 s period gives 180 degrees.
    return 360 * (turns - std::floor(turns));
}

void RotationEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    if (pixmap.isNull()) return;
    const QSizeF size = pixmap.deviceIndependentSize();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the pixmap's centre, so the rotation turns the drawing in place.
    painter->translate(QPointF(offset) + QPointF(size.width() / 2, size.height() / 2));
    painter->rotate(angle());
    painter->drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), pixmap);
    painter->restore();
}

}  // namespace kit::ui
