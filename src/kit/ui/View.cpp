/*
 * Keeps alpha, background and tint mode as dynamic Qt properties on the widget, and shows them
 * through geometry, an opacity effect or the palette. Each animatable setter first offers the
 * change, with the current value as its start, to recordAnimatedChange. When that declines,
 * applyProperty sets the value at once. Tint mode is never recorded, and its effective value is
 * found by walking up the parent chain.
 */
#include "kit/ui/View.h"

#include <QGraphicsOpacityEffect>
#include <QPalette>
#include <QWidget>

#include "kit/ui/detail/AnimatedChange.h"

namespace kit::ui {
namespace {

// Dynamic property names. Reads of an unset property fall back to defaults: alpha 1, background
// invalid, tint mode automatic.
constexpr const char* kAlpha = "kitUiAlpha";
constexpr const char* kBackground = "kitUiBackground";
constexpr const char* kTintMode = "kitUiTintMode";

const QColor kAccent(0x00, 0x7A, 0xFF);
const QColor kDimmedTint(0x8E, 0x8E, 0x93);

// Every descendant is repainted because its tint may follow this view's mode.
void repaintTree(QWidget* view) {
    view->update();
    const auto descendants = view->findChildren<QWidget*>();
    for (QWidget* child : descendants) child->update();
}

}  // namespace

namespace detail {

void applyProperty(QWidget* view, AnimatedProperty property, const QVariant& value) {
    switch (property) {
        case AnimatedProperty::frame:
            view->setGeometry(value.toRect());
            break;
        case AnimatedProperty::alpha: {
            // The value is clamped first: 1.3 becomes 1.0 and removes the effect, and -0.2 becomes
            // 0.
            const qreal a = qBound(0.0, value.toReal(), 1.0);
            view->setProperty(kAlpha, a);
            // At full opacity any graphics effect is removed, and Qt deletes the effect it
            // replaces.
            if (a >= 1.0) {
                view->setGraphicsEffect(nullptr);
            } else {
                // An existing opacity effect is reused. If another kind of effect is set, the cast
                // yields null and a new opacity effect replaces it.
                auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
                if (!effect) {
                    effect = new QGraphicsOpacityEffect(view);
                    view->setGraphicsEffect(effect);
                }
                effect->setOpacity(a);
            }
            break;
        }
        case AnimatedProperty::background: {
            const QColor color = value.value<QColor>();
            view->setProperty(kBackground, color);
            QPalette palette = view->palette();
            palette.setColor(QPalette::Window, color.isValid() ? color : QColor(Qt::transparent));
            view->setPalette(palette);
            // Auto-fill is on only for a valid colour with alpha above 0, so an invalid or fully
            // transparent colour lets the parent show through.
            view->setAutoFillBackground(color.isValid() && color.alpha() > 0);
            view->update();
            break;
        }
    }
}

}  // namespace detail

QRect frame(const QWidget* view) {
    return view->geometry();
}

void setFrame(QWidget* view, const QRect& frame) {
    if (!detail::recordAnimatedChange(view, detail::AnimatedProperty::frame, view->geometry(),
                                      frame)) {
        detail::applyProperty(view, detail::AnimatedProperty::frame, frame);
    }
}

qreal alpha(const QWidget* view) {
    const QVariant a = view->property(kAlpha);
    return a.isValid() ? a.toReal() : 1.0;
}

void setAlpha(QWidget* view, qreal alpha) {
    // The start value is the alpha read back from the property, so an animation begins from what
    // the view currently shows.
    if (!detail::recordAnimatedChange(view, detail::AnimatedProperty::alpha, kit::ui::alpha(view),
                                      alpha)) {
        detail::applyProperty(view, detail::AnimatedProperty::alpha, alpha);
    }
}

QColor backgroundColor(const QWidget* view) {
    return view->property(kBackground).value<QColor>();
}

void setBackgroundColor(QWidget* view, const QColor& color) {
    QColor from = backgroundColor(view);
    // Animating from "no colour" starts from the target's hue, fully transparent.
    if (!from.isValid() && color.isValid()) {
        from = color;
        from.setAlpha(0);
    }
    if (!detail::recordAnimatedChange(view, detail::AnimatedProperty::background, from, color)) {
        detail::applyProperty(view, detail::AnimatedProperty::background, color);
    }
}

TintAdjustmentMode tintAdjustmentMode(const QWidget* view) {
    const QVariant mode = view->property(kTintMode);
    // The mode is stored as an int.
    return mode.isValid() ? static_cast<TintAdjustmentMode>(mode.toInt())
                          : TintAdjustmentMode::automatic;
}

void setTintAdjustmentMode(QWidget* view, TintAdjustmentMode mode) {
    // Setting the same mode again skips the repaint.
    if (tintAdjustmentMode(view) == mode) return;
    view->setProperty(kTintMode, static_cast<int>(mode));
    repaintTree(view);
}

TintAdjustmentMode effectiveTintAdjustmentMode(const QWidget* view) {
    // The walk starts at the view itself, and the first non-automatic mode wins. For example, a
    // view set to automatic under a parent set to dimmed resolves to dimmed. If the whole chain is
    // automatic, the result is normal.
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const TintAdjustmentMode mode = tintAdjustmentMode(w);
        if (mode != TintAdjustmentMode::automatic) return mode;
    }
    return TintAdjustmentMode::normal;
}

QColor tintColor(const QWidget* view) {
    return effectiveTintAdjustmentMode(view) == TintAdjustmentMode::dimmed ? kDimmedTint : kAccent;
}

}  // namespace kit::ui
