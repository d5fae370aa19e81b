// Block animations over time, in the manner of UIView.animate: the block sets the final frames,
// alphas and background colours (kit/ui/View.h) and the animation interpolates to them from the
// current values. Time comes from the animation scheduler: the main-thread scheduler in the app,
// a virtual-time scheduler in tests. Main thread only.
#pragma once

#include <functional>

#include "rx/Scheduler.h"

namespace kit::ui {

// Installs the scheduler every animation runs on. Without one, animations jump to their final
// values and call their completion before animate() returns.
void setAnimationScheduler(rx::SchedulerPtr scheduler);
rx::SchedulerPtr animationScheduler();

// finished is false when every property of the animation was taken over by a later animation
// or its views were destroyed before the end.
using AnimationCompletion = std::function<void(bool finished)>;

// Ease-in-out curve. Durations in seconds.
void animate(double duration, double delay, std::function<void()> animations,
             AnimationCompletion completion = {});
void animate(double duration, std::function<void()> animations,
             AnimationCompletion completion = {});

// Spring curve: dampingRatio 1 settles without overshoot, lower values oscillate;
// initialVelocity is in total distances per second.
void animate(double duration, double delay, double dampingRatio, double initialVelocity,
             std::function<void()> animations, AnimationCompletion completion = {});

// Progress (0 at the start, 1 at the end) of the two curves at fraction t of the duration.
double easeInOutProgress(double t);
double springProgress(double t, double dampingRatio, double initialVelocity, double duration);

}  // namespace kit::ui
