/*
 * Draws kSpokes spokes around the centre, each faded by its distance behind phase_, and turns them
 * one frame at a time on the animation scheduler. startAnimating() shows the widget and schedules
 * the first frame; each frame advances phase_, repaints and schedules the next, until
 * stopAnimating() disposes the pending frame. Without an installed scheduler no frame is
 * scheduled, so the spokes are drawn but stand still.
 */
#include "kit/ui/ActivityIndicator.h"

#include <QPainter>
#include <QPointer>
#include <chrono>
#include <cmath>
#include <numbers>

#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"

namespace kit::ui {
namespace {
// A full turn takes one second, as on a phone.
constexpr auto kFrameInterval = std::chrono::milliseconds(1000 / ActivityIndicator::kSpokes);
}  // namespace

ActivityIndicator::ActivityIndicator(Style style, QWidget* parent)
    : QWidget(parent), style_(style), color_(namedColor("systemGray")) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden until startAnimating(), in line with hidesWhenStopped_ starting true.
    setVisible(false);
}

ActivityIndicator::~ActivityIndicator() {
    nextFrame_.dispose();
}

QSize ActivityIndicator::sizeHint() const {
    const int side = style_ == Style::large ? 37 : 20;
    return {side, side};
}

void ActivityIndicator::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setVisible(true);
    scheduleFrame();
    update();
}

void ActivityIndicator::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    nextFrame_.dispose();
    if (hidesWhenStopped_) setVisible(false);
    update();
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, visibility is left alone; passing false shows a stopped indicator at once.
    if (!animating_) setVisible(!hides);
}

void ActivityIndicator::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActivityIndicator::scheduleFrame() {
    const rx::SchedulerPtr scheduler = animationScheduler();
    if (!scheduler) return;
    QPointer<ActivityIndicator> self(this);
    nextFrame_ = scheduler->scheduleAfter(kFrameInterval, [self] {
        // A frame firing after destruction or after stopAnimating() neither advances phase_ nor
        // schedules another.
        if (!self || !self->animating_) return;
        self->phase_ = (self->phase_ + 1) % kSpokes;
        self->update();
        self->scheduleFrame();
    });
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double outer = side / 2;
    const double inner = outer * 0.45;
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(color_, std::max(2.0, side / 10), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the phase is brightest; the ones behind it fade.
        const int age = (phase_ - i + kSpokes) % kSpokes;
        QColor color = color_;
        // Alpha falls linearly from the colour's own alpha at age 0 to a fifth of it at the oldest
        // spoke: with 8 spokes, age 7 gives 1 - 0.8 = 0.2.
        color.setAlphaF(color_.alphaF() * (1.0 - 0.8 * age / double(kSpokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        // Spoke 0 points straight up; higher indices go clockwise because y grows downward.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        const double penHalf = pen.widthF() / 2;
        // The outer end stops half a pen width short, so the round cap stays inside the widget.
        painter.drawLine(
            QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
            QPointF(std::cos(angle) * (outer - penHalf), std::sin(angle) * (outer - penHalf)));
    }
}

}  // namespace kit::ui
