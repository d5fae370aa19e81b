// The link between the view property setters and the animation in progress. Main thread only.
#pragma once

#include <QVariant>

class QWidget;

namespace kit::ui::detail {

enum class AnimatedProperty { frame, alpha, background };

// Inside an animation block: remembers the change for the animation and returns true.
// Outside one: returns false and the caller applies the value itself.
bool recordAnimatedChange(QWidget* view, AnimatedProperty property, QVariant from, QVariant to);

void applyProperty(QWidget* view, AnimatedProperty property, const QVariant& value);

}  // namespace kit::ui::detail
