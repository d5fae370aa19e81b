/*
 * Paints a wrapped, centred message on a translucent rounded plate and sizes itself
 * height-for-width from that text. InfoTextHosting owns the model and turns a missing text into an
 * empty one. InfoText subscribes to the model, stores the text, and asks for a new layout and a
 * repaint. An empty text gives empty bounds, which makes the preferred size and height 0 and skips
 * painting.
 */
#include "lumora/Views/InfoText.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"

namespace {
constexpr int kFlags = Qt::AlignHCenter | Qt::TextWordWrap;
constexpr double kPlateRadius = 8;
// Also used as the height limit when measuring, so wrapped text is never cut off.
constexpr int kUnboundedWidth = 100000;
}  // namespace

InfoText::InfoText(std::shared_ptr<InfoTextModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setFont(kit::ui::systemFont(18));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    model_->text.asObservable()
        .subscribe([this](const QString& text) {
            text_ = text;
            updateGeometry();
            update();
        })
        .disposed(bag_);
}

QRect InfoText::textBounds(int width) const {
    if (text_.isEmpty()) return {};
    // At least 1 pixel, so a view narrower than both paddings can still be measured.
    const int available = std::max(1, width - 2 * kHorizontalPadding);
    return QFontMetrics(font()).boundingRect(QRect(0, 0, available, kUnboundedWidth), kFlags,
                                             text_);
}

QSize InfoText::sizeHint() const {
    // Measured at a practically unlimited width, so the hint is the text on as few lines as its
    // own line breaks allow, plus the padding.
    const QRect bounds = textBounds(kUnboundedWidth);
    if (bounds.isEmpty()) return {0, 0};
    return {bounds.width() + 2 * kHorizontalPadding, bounds.height() + 2 * kVerticalPadding};
}

int InfoText::heightForWidth(int width) const {
    const QRect bounds = textBounds(width);
    return bounds.isEmpty() ? 0 : bounds.height() + 2 * kVerticalPadding;
}

QRect InfoText::plateRect() const {
    const QRect bounds = textBounds(width());
    if (bounds.isEmpty()) return {};
    // The plate hugs the text but never gets wider than the view: a 40-pixel line gives a 56-wide
    // plate.
    const QSize plate(std::min(width(), bounds.width() + 2 * kHorizontalPadding),
                      bounds.height() + 2 * kVerticalPadding);
    return {(width() - plate.width()) / 2, (height() - plate.height()) / 2, plate.width(),
            plate.height()};
}

void InfoText::paintEvent(QPaintEvent*) {
    const QRect plate = plateRect();
    if (plate.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = kit::ui::namedColor("systemBackground");
    // The background is 30% opaque, so the content below still shows through the plate.
    background.setAlphaF(0.3f);
    painter.fillPath(kit::ui::continuousRoundedRect(plate, kPlateRadius), background);
    painter.setPen(kit::ui::namedColor("AccentColor"));
    painter.setFont(font());
    painter.drawText(plate.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding,
                                    -kVerticalPadding),
                     kFlags, text_);
}

InfoTextHosting::InfoTextHosting(QWidget* parent)
    : QWidget(parent),
      model_(std::make_shared<InfoTextModel>()),
      hosted_(new InfoText(model_, this)) {
    auto* pin = new QVBoxLayout(this);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(hosted_);
}

void InfoTextHosting::setText(std::optional<QString> text) {
    text_ = std::move(text);
    model_->text.accept(text_.value_or(QString()));
    updateGeometry();
}
