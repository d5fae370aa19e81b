/*
 * Builds the picker as one button whose children ignore the mouse, so a click anywhere fires
 * clicked and then the tap callback. setImages hands the images to the PhotoStack, pads the
 * stack's right side by the fan's reach, and shows stack and caption only when there are images.
 * With none, sizeHint falls back to a kSide square and paintEvent draws the dashed square with a
 * title and a plus symbol. The focus ring is painted in both states.
 */
#include "lumora/Views/SelectPhotoStack.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/Colors.h"
#include "kit/ui/KeyboardFocus.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Symbols.h"
#include "lumora/Views/PhotoStack.h"

namespace {
constexpr int kTitleBottomPadding = 15;
constexpr int kEmptySpacing = 4;
constexpr int kTitleInset = 8;  // keeps a wrapped title off the dashes

QString localizedText(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}
}  // namespace

SelectPhotoStack::SelectPhotoStack(QWidget* parent)
    : QAbstractButton(parent),
      stack_(new PhotoStack(kSide, 48, PhotoStack::StackDirection::topLeft, 10, this)),
      label_(new QLabel(localizedText("TAP_TO_CHANGE"), this)) {
    setCursor(Qt::PointingHandCursor);
    // With a Fixed policy the layout gives exactly sizeHint, which changes with the images, so
    // setImages must call updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(localizedText("TOOLTIP_SELECT_PHOTOS"));
    // Clicks anywhere on the stack or its caption belong to the button.
    stack_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFont(kit::ui::systemFont(16, kit::ui::FontWeight::semibold));
    label_->setAlignment(Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(stack_, 0, Qt::AlignHCenter);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    // The callback is read at click time, so setOnTap may come after construction; an unset
    // callback makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
    // Runs the empty path once, so a new button starts with hidden children and the dashed square.
    setImages({});
}

void SelectPhotoStack::setImages(std::vector<AssetImagePtr> images) {
    const bool empty = images.empty();
    stack_->setOriginalImages(std::move(images));
    // The fan hangs to the left; the same room on the right keeps the top card centred.
    const int fan = static_cast<int>(PhotoStack::fanExtent(stack_->originalImages().size()));
    stack_->setContentsMargins(0, 0, fan, 0);
    stack_->setVisible(!empty);
    label_->setVisible(!empty);
    // Needed because the Fixed size policy pins the size to sizeHint, which just changed.
    updateGeometry();
    update();
}

const std::vector<AssetImagePtr>& SelectPhotoStack::images() const {
    return stack_->originalImages();
}

void SelectPhotoStack::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
}

QSize SelectPhotoStack::sizeHint() const {
    // With the children hidden the layout would report almost nothing, so the empty state reserves
    // the square that paintEvent draws into.
    if (images().empty()) return {kSide, kSide};
    return layout()->sizeHint();
}

void SelectPhotoStack::keyPressEvent(QKeyEvent* event) {
    if (kit::ui::isReturnKey(event)) {
        // Shows the pressed state briefly, then emits clicked, reaching onTap_ like a mouse click;
        // other keys, Space included, fall through to the base class.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SelectPhotoStack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::ui::drawFocusRing(painter, this, QRectF(rect()), 12);
    // With images the children paint themselves; only the empty state is drawn here.
    if (!images().empty()) return;
    const QColor accent = kit::ui::namedColor("AccentColor");
    const QRectF square((width() - kSide) / 2.0, (height() - kSide) / 2.0, kSide, kSide);
    // Painter opacity applies to everything drawn after it, so dashes, title and plus all dim
    // while pressed.
    if (isDown()) painter.setOpacity(0.6);

    // Stroked inside the square: the pen's centre runs one half-width in.
    QPen dashes(accent, 2);
    dashes.setDashPattern({5, 5});  // in pen widths: 10 on, 10 off
    painter.strokePath(kit::ui::continuousRoundedRect(square.adjusted(1, 1, -1, -1), 9), dashes);

    const QFont font = kit::ui::systemFont(24, kit::ui::FontWeight::semibold);
    const QFontMetrics metrics(font);
    const QString title = localizedText("SELECT_PHOTOS");
    const int textWidth = kSide - 2 * kTitleInset;
    // The height of 1000 is only a tall limit, so the wrapping alone decides the measured height.
    const QRect titleBounds = metrics.boundingRect(QRect(0, 0, textWidth, 1000),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, title);
    const int plus = kit::ui::symbolPixelSize(24);
    // Example: a 58-pixel title and a 28-pixel symbol give 58 + 15 + 4 + 28 = 105, so the block
    // starts 52.5 above the square's centre.
    const int total = titleBounds.height() + kTitleBottomPadding + kEmptySpacing + plus;
    const double top = square.center().y() - total / 2.0;

    painter.setPen(accent);
    painter.setFont(font);
    // Drawn with the same width and flags it was measured with, so the wrap matches titleBounds.
    painter.drawText(QRectF(square.left() + kTitleInset, top, textWidth, titleBounds.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, title);
    const QIcon symbol =
        kit::ui::tintedSymbolImage("plus", accent, 24, kit::ui::SymbolWeight::semibold);
    // Centred horizontally below the title and padding, rounded to whole pixels as QRect needs.
    symbol.paint(&painter,
                 QRect(qRound(square.center().x() - plus / 2.0),
                       qRound(top + titleBounds.height() + kTitleBottomPadding + kEmptySpacing),
                       plus, plus));
}
