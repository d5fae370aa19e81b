/*
 * Runs property animations on a replaceable scheduler. animate() runs the caller's block with
 * recording set, so each change reported through recordAnimatedChange() is captured as a Track
 * holding its from and to values. The resulting Running is kept in runningAnimations() and stepped
 * by frames scheduled on the installed scheduler: each frame interpolates every live track by
 * eased or spring progress and applies it, and the last one applies the end values and runs the
 * completion. Without an installed scheduler an animation finishes at once.
 */
#include "kit/ui/Animation.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/ui/detail/AnimatedChange.h"

namespace kit::ui {
namespace {

using detail::AnimatedProperty;

// About 60 frames per second.
constexpr auto kFrameInterval = std::chrono::microseconds(16667);

// live turns false when a later animation takes over the same view and property; view becomes null
// if the widget is destroyed.
struct Track {
    QPointer<QWidget> view;
    AnimatedProperty property;
    QVariant from;
    QVariant to;
    bool live = true;
};

// duration and delay are in seconds; start is the scheduler time when run() queued the first
// frame; nextFrame holds the pending frame.
struct Running {
    std::vector<Track> tracks;
    double duration = 0;
    double delay = 0;
    bool spring = false;
    double damping = 1;
    double velocity = 0;
    rx::Scheduler::Clock::time_point start;
    AnimationCompletion completion;
    rx::Disposable nextFrame;
};

// Null until setAnimationScheduler() installs one.
rx::SchedulerPtr& installedScheduler() {
    static rx::SchedulerPtr scheduler;
    return scheduler;
}

// Owns the animations in flight; the scheduled frames only refer to them.
std::vector<std::shared_ptr<Running>>& runningAnimations() {
    // Frames hold only weak pointers, so dropping an entry here stops its frames without running
    // its completion.
    static std::vector<std::shared_ptr<Running>> running;
    return running;
}

// Non-null only while run() executes an animation block, pointing at that block's track list.
std::vector<Track>* recording = nullptr;

double lerp(double a, double b, double p) {
    return a + (b - a) * p;
}

QVariant interpolate(const Track& track, double p) {
    switch (track.property) {
        case AnimatedProperty::frame: {
            // Rectangles are interpolated in floating point and rounded back to whole pixels each
            // frame.
            const QRectF a = track.from.toRect();
            const QRectF b = track.to.toRect();
            return QRectF(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p),
                          lerp(a.width(), b.width(), p), lerp(a.height(), b.height(), p))
                .toRect();
        }
        case AnimatedProperty::alpha:
            return lerp(track.from.toReal(), track.to.toReal(), p);
        case AnimatedProperty::background: {
            QColor a = track.from.value<QColor>();
            QColor b = track.to.value<QColor>();
            // An invalid end colour means no background: the start colour fades to zero alpha, and
            // the invalid colour itself is returned at the end.
            if (!b.isValid()) {
                if (p >= 1) return QColor();
                b = a;
                b.setAlpha(0);
            }
            // An invalid start colour counts as transparent, so the background fades in from
            // nothing.
            if (!a.isValid()) a = QColor(Qt::transparent);
            return QColor::fromRgbF(lerp(a.redF(), b.redF(), p), lerp(a.greenF(), b.greenF(), p),
                                    lerp(a.blueF(), b.blueF(), p), lerp(a.alphaF(), b.alphaF(), p));
        }
    }
    return {};
}

double progress(const Running& animation, double t) {
    // From t = 1 on, progress is exactly 1, so a spring that has not quite settled still ends on
    // its target.
    if (t >= 1) return 1;
    return animation.spring
               ? springProgress(t, animation.damping, animation.velocity, animation.duration)
               : easeInOutProgress(t);
}

void finish(const std::shared_ptr<Running>& animation) {
    // An animation with no tracks reports true; otherwise true only if some track was still live
    // with its view alive, and only those tracks get their end values.
    bool anyLive = animation->tracks.empty();
    for (Track& track : animation->tracks) {
        if (!track.live || !track.view) continue;
        anyLive = true;
        detail::applyProperty(track.view, track.property, track.to);
    }
    auto& running = runningAnimations();
    running.erase(std::remove(running.begin(), running.end(), animation), running.end());
    if (animation->completion) {
        // Moved out before the call, so the completion runs at most once.
        auto completion = std::move(animation->completion);
        completion(anyLive);
    }
}

void step(const std::shared_ptr<Running>& animation, const rx::SchedulerPtr& scheduler) {
    // Seconds since the end of the delay; negative while the delay is still running.
    const double elapsed =
        std::chrono::duration<double>(scheduler->now() - animation->start).count() -
        animation->delay;
    // Zero duration counts as already complete.
    const double t = animation->duration > 0 ? elapsed / animation->duration : 1.0;
    // The 1e-6 slack lets a frame that lands on the end, give or take rounding of the scheduler's
    // durations, finish instead of scheduling one more.
    if (elapsed >= 0 && t >= 1 - 1e-6) {
        finish(animation);
        return;
    }
    // During the delay nothing is applied, so views keep their current values.
    if (elapsed >= 0) {
        const double p = progress(*animation, t);
        for (const Track& track : animation->tracks) {
            if (track.live && track.view)
                detail::applyProperty(track.view, track.property, interpolate(track, p));
        }
    }
    // The last frame lands exactly on the end, so completions run at the stated time.
    const auto remaining =
        std::chrono::duration_cast<rx::Scheduler::Duration>(std::chrono::duration<double>(
            animation->duration - std::max(elapsed, 0.0) + std::max(-elapsed, 0.0)));
    // A duration of 0.2 s stepped at an elapsed 0.19 s leaves 10 ms, so the next frame comes after
    // 10 ms rather than 16.667 and lands on 0.2; during the delay the time still left on it is
    // added.
    const auto next = std::min<rx::Scheduler::Duration>(kFrameInterval, remaining);
    std::weak_ptr<Running> weak = animation;
    std::weak_ptr<rx::Scheduler> weakScheduler = scheduler;
    // Weak pointers only: an animation dropped from runningAnimations() or a released scheduler
    // ends the chain silently.
    animation->nextFrame = scheduler->scheduleAfter(next, [weak, weakScheduler] {
        auto locked = weak.lock();
        auto scheduler = weakScheduler.lock();
        if (locked && scheduler) step(locked, scheduler);
    });
}

void run(const std::shared_ptr<Running>& animation, const std::function<void()>& animations) {
    std::vector<Track> recorded;
    // The previous target is restored afterwards, so animate() called inside an animation block
    // records into its own list.
    std::vector<Track>* outer = recording;
    recording = &recorded;
    if (animations) animations();
    recording = outer;

    // A later animation of the same property takes it over from the one in flight.
    for (const auto& other : runningAnimations()) {
        for (Track& old : other->tracks) {
            for (const Track& fresh : recorded) {
                // Only marked dead, not removed: the older animation runs to its end and then
                // reports false unless another of its tracks is still live.
                if (old.view == fresh.view && old.property == fresh.property) old.live = false;
            }
        }
    }
    animation->tracks = std::move(recorded);

    rx::SchedulerPtr scheduler = installedScheduler();
    if (!scheduler) {
        // With no scheduler the live tracks take their end values and the completion runs now,
        // inside animate().
        finish(animation);
        return;
    }
    animation->start = scheduler->now();
    runningAnimations().push_back(animation);
    // With no duration and no delay the end values apply at once, while the completion waits for
    // the scheduler's next turn instead of running inside animate().
    if (animation->duration + animation->delay <= 0) {
        for (const Track& track : animation->tracks) {
            if (track.view) detail::applyProperty(track.view, track.property, track.to);
        }
        std::weak_ptr<Running> weak = animation;
        animation->nextFrame = scheduler->schedule([weak] {
            if (auto locked = weak.lock()) finish(locked);
        });
        return;
    }
    std::weak_ptr<Running> weak = animation;
    std::weak_ptr<rx::Scheduler> weakScheduler = scheduler;
    // The first step runs as soon as the scheduler gets to it, near progress 0.
    animation->nextFrame = scheduler->schedule([weak, weakScheduler] {
        auto locked = weak.lock();
        auto scheduler = weakScheduler.lock();
        if (locked && scheduler) step(locked, scheduler);
    });
}

}  // namespace

namespace detail {

bool recordAnimatedChange(QWidget* view, AnimatedProperty property, QVariant from, QVariant to) {
    // False outside an animation block; true once the change is part of the block's tracks.
    if (!recording) return false;
    recording->push_back(Track{view, property, std::move(from), std::move(to)});
    return true;
}

}  // namespace detail

void setAnimationScheduler(rx::SchedulerPtr scheduler) {
    installedScheduler() = std::move(scheduler);
    // Drops every animation in flight without running its completion; its frames then find nothing
    // to step.
    runningAnimations().clear();
}

rx::SchedulerPtr animationScheduler() {
    return installedScheduler();
}

void animate(double duration, double delay, std::function<void()> animations,
             AnimationCompletion completion) {
    auto animation = std::make_shared<Running>();
    animation->duration = duration;
    animation->delay = delay;
    animation->completion = std::move(completion);
    run(animation, animations);
}

void animate(double duration, std::function<void()> animations, AnimationCompletion completion) {
    animate(duration, 0, std::move(animations), std::move(completion));
}

void animate(double duration, double delay, double dampingRatio, double initialVelocity,
             std::function<void()> animations, AnimationCompletion completion) {
    auto animation = std::make_shared<Running>();
    animation->duration = duration;
    animation->delay = delay;
    animation->spring = true;
    animation->damping = dampingRatio;
    animation->velocity = initialVelocity;
    animation->completion = std::move(completion);
    run(animation, animations);
}

double easeInOutProgress(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Smoothstep: 0 and 1 at the ends with zero slope there; t = 0.25 gives 0.15625 and t = 0.5
    // gives 0.5.
    return t * t * (3 - 2 * t);
}

double springProgress(double t, double dampingRatio, double initialVelocity, double duration) {
    t = std::clamp(t, 0.0, 1.0);
    if (duration <= 0) return 1;
    // Natural frequency chosen so the spring has settled (within 0.1 %) by the end.
    const double omega = 10.0 / duration;
    const double tau = t * duration;
    if (dampingRatio >= 1) {
        // Ratios of 1 or more all use the critically damped curve. With duration 1 and velocity 0,
        // t = 1 gives 1 - e^-10 × 11 ≈ 0.9995.
        return 1 - std::exp(-omega * tau) * (1 + (omega - initialVelocity) * tau);
    }
    // The ratio is floored at 0.05, so zero or negative damping still decays.
    const double zeta = std::max(dampingRatio, 0.05);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * tau) *
                   (std::cos(omegaD * tau) +
                    ((zeta * omega - initialVelocity) / omegaD) * std::sin(omegaD * tau));
}

}  // namespace kit::ui
