/*
 * Draws the navigation bar and its buttons by hand. setContent rebuilds the buttons from a
 * NavigationItem: its left items or, when it has none, a back button with a chevron, then its
 * right items. layoutButtons packs the left buttons from the left margin and the right ones from
 * the right margin, and runs again on every resize. paintEvent fills the background and centres
 * the title in the width the buttons leave free. BarButton sizes itself from its icon or text and
 * draws in the tint colour.
 */
#include "kit/ui/detail/NavigationBar.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"

namespace kit::ui::detail {
namespace {

// Margin at both ends of the bar and gap between neighbouring buttons, in pixels. kBarHeight is
// the height every button's sizeHint asks for.
constexpr int kMargin = 8;
constexpr int kSpacing = 6;
constexpr int kBarHeight = 44;

QFont barFont(bool bold) {
    QFont font;
    font.setPixelSize(17);
    font.setBold(bold);
    return font;
}

// SourceIn keeps the icon's alpha and replaces its colours with color, so any icon shape comes out
// in one flat colour. dpr keeps the pixmap sharp on high-density screens.
QPixmap tinted(const QIcon& icon, QSize size, const QColor& color, qreal dpr) {
    QPixmap pixmap = icon.pixmap(size, dpr);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

}  // namespace

BarButton::BarButton(const QString& title, const QIcon& image, bool chevron, QWidget* parent)
    : QAbstractButton(parent), chevron_(chevron) {
    setText(title);
    setIcon(image);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the bar's buttons; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

// Keys that isReturnKey accepts press the button with a visible down state. Every other key, Space
// included, goes to the base class.
void BarButton::keyPressEvent(QKeyEvent* event) {
    if (isReturnKey(event)) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// An icon button is a fixed 28 pixels wide. A text button is its text width plus 16 for a chevron
// and 4 spare, so a 40-pixel title with a chevron gives 60.
QSize BarButton::sizeHint() const {
    if (!icon().isNull()) return {28, kBarHeight};
    const int chevron = chevron_ ? 16 : 0;
    return {QFontMetrics(barFont(false)).horizontalAdvance(text()) + chevron + 4, kBarHeight};
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring reaches 2 pixels past each side and sits 6 pixels in from the top and the bottom.
    drawFocusRing(painter, this, QRectF(rect()).adjusted(-2, 6, 2, -6), 6);
    QColor color = tintColor(this);
    if (!isEnabled()) color = namedColor("systemGray3");
    // The disabled grey replaces the tint, and a pressed state then fades either colour to 40 %
    // opacity.
    if (isDown()) color.setAlphaF(0.4);
    if (!icon().isNull()) {
        const QSize iconSize(22, 22);
        const QPixmap pixmap = tinted(icon(), iconSize, color, devicePixelRatioF());
        painter.drawPixmap(
            QPoint((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), pixmap);
        return;
    }
    int x = 0;
    if (chevron_) {
        QPainterPath path;
        // The chevron is a '<' 8 wide and 18 tall, with its point at x 2 on the vertical middle.
        // Text then starts at 16, the width that sizeHint reserved for it.
        const int mid = height() / 2;
        path.moveTo(10, mid - 9);
        path.lineTo(2, mid);
        path.lineTo(10, mid + 9);
        painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        x = 16;
    }
    painter.setPen(color);
    painter.setFont(barFont(false));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
}

void NavigationBar::setContent(const NavigationItem* item, std::optional<QString> backTitle,
                               std::function<void()> onBack) {
    // deleteLater keeps each old button alive until control returns to the event loop, which
    // matters when setContent is reached from that button's own click. Hiding it first removes it
    // from view at once.
    for (BarButton* b : left_) {
        b->hide();
        b->deleteLater();
    }
    for (BarButton* b : right_) {
        b->hide();
        b->deleteLater();
    }
    left_.clear();
    right_.clear();
    title_ = item ? item->title() : QString();
    // Each action is copied into a connection that lives as long as the button. An empty action
    // makes the click do nothing.
    auto makeItems = [this](const std::vector<BarButtonItem>& items, std::vector<BarButton*>& out) {
        for (const BarButtonItem& barItem : items) {
            auto* button = new BarButton(barItem.title, barItem.image, false, this);
            button->setEnabled(barItem.enabled);
            button->setAccessibleName(barItem.title);
            button->setToolTip(barItem.toolTip);
            QObject::connect(button, &QAbstractButton::clicked, button, [action = barItem.action] {
                if (action) action();
            });
            button->show();
            out.push_back(button);
        }
    };
    // Left items, when the item has any, replace the back button entirely. A null item with a
    // backTitle still gets a back button.
    if (item && !item->leftBarButtonItems().empty()) {
        makeItems(item->leftBarButtonItems(), left_);
    } else if (backTitle) {
        auto* back = new BarButton(*backTitle, {}, true, this);
        back->setObjectName(QStringLiteral("backButton"));
        back->setToolTip(QString::fromStdString(localized("TOOLTIP_BACK")));
        QObject::connect(back, &QAbstractButton::clicked, back, [onBack = std::move(onBack)] {
            if (onBack) onBack();
        });
        back->show();
        left_.push_back(back);
    }
    if (item) makeItems(item->rightBarButtonItems(), right_);
    // The buttons are placed at once, so the next paint sees their final geometry.
    layoutButtons();
    update();
}

std::vector<QAbstractButton*> NavigationBar::buttons() const {
    std::vector<QAbstractButton*> all(left_.begin(), left_.end());
    // The right items stand right to left in the list.
    all.insert(all.end(), right_.rbegin(), right_.rend());
    return all;
}

void NavigationBar::layoutButtons() {
    int x = kMargin;
    for (BarButton* b : left_) {
        const int w = b->sizeHint().width();
        b->setGeometry(x, 0, w, height());
        x += w + kSpacing;
    }
    // Right buttons go from the right margin leftwards in list order, so the first right item is
    // outermost. On a 400-wide bar with buttons 28 and 50 wide, the first spans 364 to 392 and the
    // second spans 308 to 358.
    x = width() - kMargin;
    for (BarButton* b : right_) {
        const int w = b->sizeHint().width();
        x -= w;
        b->setGeometry(x, 0, w, height());
        x -= kSpacing;
    }
}

void NavigationBar::resizeEvent(QResizeEvent*) {
    layoutButtons();
}

void NavigationBar::setAppearance(const NavigationBarAppearance& appearance) {
    appearance_ = appearance;
    update();
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appearance_.backgroundColor);
    if (appearance_.shadowColor)
        painter.fillRect(QRect(0, height() - 1, width(), 1), *appearance_.shadowColor);
    int leftEdge = kMargin;
    // geometry().right() is the last pixel inside the button, so the edge lies kSpacing beyond it.
    // With no buttons, both edges stay at the margins.
    for (BarButton* b : left_) leftEdge = std::max(leftEdge, b->geometry().right() + kSpacing);
    int rightEdge = width() - kMargin;
    for (BarButton* b : right_) rightEdge = std::min(rightEdge, b->geometry().left() - kSpacing);
    // Centred on the bar, narrowed symmetrically so it never runs under a button.
    const int half = std::max(0, std::min(width() / 2 - leftEdge, rightEdge - width() / 2));
    QFont font = barFont(true);
    // titleSize from the appearance overrides the 17 pixels of barFont, rounded to whole pixels.
    font.setPixelSize(qRound(appearance_.titleSize));
    painter.setFont(font);
    painter.setPen(appearance_.titleColor);
    // Text wider than the free width is cut at the right with an ellipsis, and a zero width shows
    // nothing.
    const QString shown = QFontMetrics(font).elidedText(title_, Qt::ElideRight, 2 * half);
    painter.drawText(QRect(width() / 2 - half, 0, 2 * half, height()), Qt::AlignCenter, shown);
}

}  // namespace kit::ui::detail
