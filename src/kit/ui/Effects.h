// Looping effects for placeholders and progress: a shimmer band sweeping over a widget's
// drawing, blinking, and steady rotation. They tick on the animation scheduler (virtual time in
// tests); without one they draw a still frame. Install one with QWidget::setGraphicsEffect,
// which takes ownership. Main thread only.
#pragma once

#include <QGraphicsEffect>
#include <memory>

namespace rx {
class Disposable;
}

namespace kit::ui {

namespace detail {
class EffectClock;
}

struct ShimmerStyle {
    bool active = true;
    // The part of one sweep the band covers in a tenth of a second (0.15: a sweep in ~0.7 s).
    double speed = 0.15;
    // Direction of the band's travel, in degrees from the horizontal.
    double angle = 70;
    // Opacity of the drawing under the band; the rest shows at kShimmerBaseOpacity of it.
    double opacity = 1;
};

inline constexpr double kShimmerBaseOpacity = 0.4;

// The widget's own drawing, dimmed except for a soft band that sweeps across it; only drawn
// pixels change, so the background around text stays as it is.
class ShimmerEffect : public QGraphicsEffect {
public:
    explicit ShimmerEffect(ShimmerStyle style = {}, QObject* parent = nullptr);
    ~ShimmerEffect() override;

    void setStyle(const ShimmerStyle& style);
    const ShimmerStyle& style() const { return style_; }
    // Where the band's centre is along its sweep: 0 before the start edge, 1 past the end.
    double phase() const;

protected:
    void draw(QPainter* painter) override;

private:
    ShimmerStyle style_;
    std::unique_ptr<detail::EffectClock> clock_;
};

// Fades the drawing out and in: full at the start of each period, minimumOpacity half-way.
class BlinkingEffect : public QGraphicsEffect {
public:
    explicit BlinkingEffect(double period = 1.0, double minimumOpacity = 0.2,
                            QObject* parent = nullptr);
    ~BlinkingEffect() override;

    double opacity() const;

protected:
    void draw(QPainter* painter) override;

private:
    double period_;
    double minimumOpacity_;
    std::unique_ptr<detail::EffectClock> clock_;
};

// Turns the drawing clockwise about its centre, a full turn per period.
class RotationEffect : public QGraphicsEffect {
public:
    explicit RotationEffect(double period = 1.0, QObject* parent = nullptr);
    ~RotationEffect() override;

    // Degrees, 0 up to 360.
    double angle() const;
    void setRunning(bool running);

protected:
    void draw(QPainter* painter) override;

private:
    double period_;
    std::unique_ptr<detail::EffectClock> clock_;
};

}  // namespace kit::ui
