/*
 * Draws up to a fixed number of the given photos as a fanned stack of rounded cards, each labelled
 * with the total count. cards picks the last images and gives each a depth, an offset and an
 * opacity. setOriginalImages converts the images cards picks to QImage once, in card order, so
 * paintEvent can index drawnImages_ by card position. frameRect places the top card so the fan
 * fits when there is room, and the size hints use the same fan extent. Setters that change size,
 * fan or direction ask for a new layout; font and corner radius only repaint.
 */
#include "lumora/Views/PhotoStack.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "kit/photos/ImageQt.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"

namespace {

double cardOpacity(int k) {
    // Depths 1 to 4 are opaque; from 5 on the opacity drops 0.1 per step: 0.5 at 5, 0.1 at 9, and
    // 0 from 10, where paintEvent skips the card.
    return k <= 4 ? 1.0 : std::max(0.0, 1.0 - 0.1 * k);
}

// Fills `target` with the image, cropping the longer side around its centre.
void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& target) {
    if (image.isNull()) return;
    // Example: a 54 × 54 target and a 400 × 300 image give scale max(0.135, 0.18) = 0.18, a 300 ×
    // 300 source area, and a source x of 50, so the sides are cropped equally.
    const double scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF used(target.width() / scale, target.height() / scale);
    const QRectF source((image.width() - used.width()) / 2, (image.height() - used.height()) / 2,
                        used.width(), used.height());
    painter.drawImage(target, image, source);
}

}  // namespace

std::vector<PhotoStack::Card> PhotoStack::cards(std::size_t imageCount, StackDirection direction) {
    const std::size_t n = std::min(imageCount, kMaxDrawnCards);
    // Only the last n images are drawn: with 12 images and n of 5 these are indices 7 to 11.
    const std::size_t first = imageCount - n;
    std::vector<Card> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Depth k runs from n on the first, deepest card down to 1 on the last card, which is
        // painted last and sits on top with no offset.
        const int k = static_cast<int>(n - i);
        const double d = (k - 1) * kCardOffset;
        // Deeper cards move left by (k - 1) offsets, and up for topLeft or down for bottomLeft.
        result.push_back(Card{first + i, k,
                              QPointF(-d, direction == StackDirection::topLeft ? -d : d),
                              cardOpacity(k)});
    }
    return result;
}

double PhotoStack::fanExtent(std::size_t imageCount) {
    // From the tenth card down the opacity reaches 0.
    const std::size_t visible = std::min<std::size_t>(imageCount, 9);
    // One image or none gives no fan; 3 images give two offsets.
    return visible <= 1 ? 0.0 : static_cast<double>(visible - 1) * kCardOffset;
}

PhotoStack::PhotoStack(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

PhotoStack::PhotoStack(double size, double fontSize, StackDirection direction, double cornerRadius,
                       QWidget* parent)
    : PhotoStack(parent) {
    size_ = size;
    fontSize_ = fontSize;
    direction_ = direction;
    cornerRadius_ = cornerRadius;
}

void PhotoStack::setOriginalImages(std::vector<AssetImagePtr> images) {
    originalImages_ = std::move(images);
    drawnImages_.clear();
    for (const Card& card : cards()) {
        const AssetImagePtr& image = originalImages_[card.imageIndex];
        // A null image pointer keeps its slot as a null QImage, so the indices stay aligned; that
        // card shows only its outline and the count.
        drawnImages_.push_back(image ? kit::photos::toQImage(*image) : QImage());
    }
    changed();
}

void PhotoStack::setStackSize(double size) {
    size_ = size;
    changed();
}

void PhotoStack::setFontSize(double fontSize) {
    fontSize_ = fontSize;
    update();
}

void PhotoStack::setDirection(StackDirection direction) {
    direction_ = direction;
    changed();
}

void PhotoStack::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

QString PhotoStack::countText() const {
    return QString::number(static_cast<qlonglong>(originalImages_.size()));
}

QRectF PhotoStack::frameRect() const {
    const QRectF content = contentsRect();
    const double fan = fanExtent(originalImages_.size());
    const double block = size_ + fan;
    // With room for the whole fan, the fan and the top card are centred together; in less room
    // the top card stays centred and the fan is cut at the edge.
    const double left = content.width() >= block
                            ? content.left() + (content.width() - block) / 2 + fan
                            : content.left() + (content.width() - size_) / 2;
    double top = content.top() + (content.height() - size_) / 2;
    // Only the topLeft direction moves the top card down by the fan, because bottomLeft cards hang
    // below the top card instead of above it.
    if (content.height() >= block) {
        top = content.top() + (content.height() - block) / 2 +
              (direction_ == StackDirection::topLeft ? fan : 0);
    }
    return {left, top, size_, size_};
}

QSize PhotoStack::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Example: size 54 with a single image has no fan, so the hint is 54 square plus the margins.
    const int side = static_cast<int>(std::ceil(size_ + fanExtent(originalImages_.size())));
    return {side + margins.left() + margins.right(), side + margins.top() + margins.bottom()};
}

QSize PhotoStack::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int side = static_cast<int>(std::ceil(size_));
    return {side + margins.left() + margins.right(), side + margins.top() + margins.bottom()};
}

void PhotoStack::changed() {
    updateGeometry();
    update();
}

void PhotoStack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF frame = frameRect();
    const QPainterPath outline =
        kit::ui::continuousRoundedRect(QRectF(QPointF(0, 0), frame.size()), cornerRadius_);
    const QColor stroke = kit::ui::namedColor("StrokeLine");
    const QFont font =
        kit::ui::systemFont(fontSize_, kit::ui::FontWeight::semibold, kit::ui::FontDesign::rounded);
    const QString count = countText();
    // The count as an outline, so its soft black shadow can be drawn under the white fill.
    QPainterPath countPath;
    // The text is built at the origin and then moved so the centre of its bounding box sits on the
    // card's centre, whatever the font's baseline.
    countPath.addText(0, 0, font, count);
    const QRectF countBounds = countPath.boundingRect();
    countPath.translate(frame.width() / 2 - countBounds.center().x(),
                        frame.height() / 2 - countBounds.center().y());

    const std::vector<Card> drawn = cards();
    for (std::size_t index = 0; index < drawn.size(); ++index) {
        const Card& card = drawn[index];
        if (card.opacity <= 0) continue;
        painter.save();
        painter.setOpacity(card.opacity);
        // Each card is drawn in its own coordinates, moved from the frame's corner by its offset;
        // the outline always starts at the origin.
        painter.translate(frame.topLeft() + card.offset);
        painter.setClipPath(outline);
        drawAspectFill(painter, drawnImages_[index], outline.boundingRect());
        painter.strokePath(outline, QPen(stroke, 2));
        // The count is drawn with clipping off, over the image and border of every card, at that
        // card's opacity.
        painter.setClipping(false);
        painter.strokePath(
            countPath, QPen(QColor(0, 0, 0, 150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(countPath, Qt::white);
        painter.restore();
    }
}
