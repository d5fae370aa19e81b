/*
 * Draws a row of equal-width segments from a list of titles and tracks one selected index, or -1
 * for none. segmentRect is the single source of geometry: painting and hit-testing through
 * segmentAt, and so both mouse handlers, all use it. User input, by mouse click or arrow key, goes
 * through choose, the one place that emits selectedIndexChanged; setSelectedIndex and setTitles
 * change the selection silently.
 */
#include "kit/ui/SegmentedControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/ui/Colors.h"

namespace kit::ui {
namespace {
constexpr int kHeight = 32;
constexpr int kInset = 2;
constexpr int kPadding = 14;
}  // namespace

SegmentedControl::SegmentedControl(QStringList titles, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    // Strong focus lets the control receive the arrow keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(systemFont(13, FontWeight::medium));
    if (!titles_.isEmpty()) selected_ = 0;
}

void SegmentedControl::setTitles(QStringList titles) {
    titles_ = std::move(titles);
    // A selection past the new end moves to the last title, or to -1 when there are none: with
    // index 4 and the list shrinking to 3 titles, index 2 is selected. No signal is emitted.
    if (selected_ >= titles_.size()) selected_ = titles_.isEmpty() ? -1 : int(titles_.size()) - 1;
    updateGeometry();
    update();
}

void SegmentedControl::setSelectedIndex(int index) {
    if (index < -1 || index >= titles_.size()) return;
    selected_ = index;
    update();
}

QRect SegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= titles_.size()) return {};
    const QRect inner = rect().adjusted(kInset, kInset, -kInset, -kInset);
    // Widths are fractional and each edge is truncated with the same formula, so neighbours share
    // an edge without gaps: a 204-wide control with 3 titles has an inner width of 200, split at
    // 2, 68, 135 and 202.
    const double width = double(inner.width()) / double(titles_.size());
    const int left = inner.left() + int(width * index);
    const int right = inner.left() + int(width * (index + 1));
    return {left, inner.top(), right - left, inner.height()};
}

int SegmentedControl::segmentAt(QPoint point) const {
    for (int i = 0; i < titles_.size(); ++i) {
        if (segmentRect(i).contains(point)) return i;
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& title : titles_)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    // Every segment gets the widest title plus padding on both sides; widest 60 with 3 titles
    // gives 3 × 88 + 4 = 268 by 32.
    return {int(titles_.size()) * (widest + 2 * kPadding) + 2 * kInset, kHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    return {int(titles_.size()) * 24, kHeight};
}

void SegmentedControl::choose(int index) {
    if (index < 0 || index >= titles_.size() || index == selected_) return;
    selected_ = index;
    update();
    emit selectedIndexChanged(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = currentAppearance() == Appearance::dark;
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor("systemGray5"));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor separator = namedColor("systemGray3");
    for (int i = 0; i < titles_.size(); ++i) {
        const QRect segment = segmentRect(i);
        if (i == selected_) {
            painter.setBrush(dark ? namedColor("systemGray2") : QColor(Qt::white));
            painter.setPen(QPen(QColor(0, 0, 0, 20), 0.5));
            painter.drawRoundedRect(QRectF(segment), 7, 7);
            painter.setPen(Qt::NoPen);
        } else if (i > 0 && i - 1 != selected_) {
            painter.setPen(QPen(separator, 1));
            painter.drawLine(segment.left(), segment.top() + 8, segment.left(),
                             segment.bottom() - 8);
            painter.setPen(Qt::NoPen);
        }
        QFont font = this->font();
        if (i == selected_) font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        QColor text = namedColor("label");
        if (!isEnabled()) text.setAlphaF(0.3);
        painter.setPen(text);
        const QString title =
            QFontMetrics(font).elidedText(titles_[i], Qt::ElideRight, segment.width() - 8);
        painter.drawText(segment, Qt::AlignCenter, title);
        painter.setPen(Qt::NoPen);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int released = segmentAt(event->position().toPoint());
    // A click counts only when released over the segment it was pressed on. A release elsewhere,
    // or with no recorded left press (-1), changes nothing.
    if (event->button() == Qt::LeftButton && released == pressed_) choose(released);
    pressed_ = -1;
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right-to-left layouts swap the keys. From no selection (-1), either key leads to index 0. At
    // the ends the clamped index equals the current one, so choose does nothing and no signal
    // fires.
    if (event->key() == (rtl ? Qt::Key_Right : Qt::Key_Left))
        choose(std::max(0, selected_ - 1));
    else if (event->key() == (rtl ? Qt::Key_Left : Qt::Key_Right))
        choose(std::min(int(titles_.size()) - 1, selected_ + 1));
    else
        QWidget::keyPressEvent(event);
}

}  // namespace kit::ui
