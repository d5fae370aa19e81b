/*
 * Draws and drives one search result row. sizeHint measures the title and the optional subtitle
 * with the same fonts paintEvent uses, so the height it reports is the height that gets drawn.
 * Press, release, enter and leave events set the pressed and hovered flags, and each repaint fills
 * a rounded background while any of pressed, hovered or highlighted is set. A left-button release
 * inside the row, after a press on it, runs tap(), which calls the stored action.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 10;
constexpr int kLineSpacing = 2;
constexpr double kHighlightRadius = 8;

QFont titleFont() {
    return kit::ui::systemFont(16, kit::ui::FontWeight::medium);
}

QFont subtitleFont() {
    return kit::ui::systemFont(13);
}

}  // namespace

MapSearchItem::MapSearchItem(QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title_);
    setAccessibleDescription(subtitle_);
}

void MapSearchItem::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
}

bool MapSearchItem::tap() {
    if (!onTap_) return false;
    // The action may take this row away with the list it sits in.
    auto action = onTap_;
    action();
    return true;
}

void MapSearchItem::setHighlighted(bool highlighted) {
    // Returning early stops a repeated keyboard move to the same row from repainting it.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

QSize MapSearchItem::sizeHint() const {
    const QFontMetrics title(titleFont());
    const QFontMetrics subtitle(subtitleFont());
    // Worked example: with a 20 px title font and a 16 px subtitle font, the height is 10 * 2 + 20
    // + 2 + 16 = 58, or 40 with no subtitle. The width is the wider text plus 24.
    const int width =
        std::max(title.horizontalAdvance(title_), subtitle.horizontalAdvance(subtitle_));
    const int height = kVerticalPadding * 2 + title.height() +
                       (subtitle_.isEmpty() ? 0 : kLineSpacing + subtitle.height());
    return {width + kHorizontalPadding * 2, height};
}

QSize MapSearchItem::minimumSizeHint() const {
    // The minimum width is only the padding, so a layout may squeeze the row and paintEvent then
    // elides both lines.
    return {kHorizontalPadding * 2, sizeHint().height()};
}

void MapSearchItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed row takes the darker systemGray4 even while it is also hovered or highlighted.
    if (highlighted_ || hovered_ || pressed_) {
        painter.fillPath(kit::ui::continuousRoundedRect(QRectF(rect()), kHighlightRadius),
                         kit::ui::namedColor(pressed_ ? "systemGray4" : "systemGray5"));
    }
    const int textWidth = width() - kHorizontalPadding * 2;
    const QFontMetrics titleMetrics(titleFont());
    int y = kVerticalPadding;
    painter.setFont(titleFont());
    painter.setPen(kit::ui::namedColor("label"));
    painter.drawText(QRect(kHorizontalPadding, y, textWidth, titleMetrics.height()),
                     Qt::AlignLeading | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    // Without a subtitle only the title is drawn, which matches the shorter height that sizeHint
    // reports.
    if (subtitle_.isEmpty()) return;
    y += titleMetrics.height() + kLineSpacing;
    const QFontMetrics subtitleMetrics(subtitleFont());
    painter.setFont(subtitleFont());
    painter.setPen(kit::ui::namedColor("TextSecondary"));
    painter.drawText(QRect(kHorizontalPadding, y, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeading | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, textWidth));
}

void MapSearchItem::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, so they never show the pressed fill.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
    event->accept();
}

void MapSearchItem::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press on this row first (pressed_ false) is passed on unhandled.
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    event->accept();
    // Qt sends the release to the widget that took the press, so this check turns a press dragged
    // off the row into no tap. The state is cleared and the repaint requested before tap(),
    // because the action may delete the row.
    if (rect().contains(event->position().toPoint())) tap();
}

void MapSearchItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void MapSearchItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}
