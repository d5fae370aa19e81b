/*
 * Shows a dimmed cover over its parent with a centred card that holds a title, a progress line, a
 * thin bar, a hidden stopping note and a Cancel button. It filters the parent's resize events to
 * keep covering it and stay on top. It re-centres the card on its own resizes and whenever the
 * note appears or disappears. setProgress only rewrites the text and bar, setStopping swaps the
 * note for a disabled Cancel, and the Cancel tap is passed to the stored callback, if there is
 * one.
 */
#include "lumora/Views/BatchProgressView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <climits>

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Strings.h"

namespace {

constexpr double kCardRadius = 14;
constexpr double kDimAlpha = 0.35;

QString text(std::string_view key) {
    return QString::fromStdString(kit::ui::localized(key));
}

QLabel* centredLabel(QFont font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

}  // namespace

BatchProgressView::BatchProgressView(QWidget* parent) : QWidget(parent) {
    hide();
    // The cover takes every click, so nothing under it starts while the batch runs.
    setAttribute(Qt::WA_NoMousePropagation);
    if (parent) {
        // The filter is what keeps the cover matching the parent later; without a parent the view
        // keeps whatever geometry it is given.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }

    card_ = new QWidget(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(10);
    auto* title = centredLabel(kit::ui::systemFont(17, kit::ui::FontWeight::semibold), card_);
    title->setText(text("BATCH_TITLE"));
    column->addWidget(title);
    progress_ = centredLabel(kit::ui::systemFont(15), card_);
    QPalette secondary = progress_->palette();
    secondary.setColor(QPalette::WindowText, kit::ui::namedColor("secondaryLabel"));
    progress_->setPalette(secondary);
    column->addWidget(progress_);
    bar_ = new QProgressBar(card_);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);
    status_ = centredLabel(kit::ui::systemFont(13), card_);
    status_->setPalette(secondary);
    status_->setText(text("BATCH_STOPPING"));
    status_->hide();
    column->addWidget(status_);
    cancel_ = new kit::ui::Button({}, text("CANCEL"), card_);
    cancel_->setTintColor(kit::ui::namedColor("systemRed"));
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
    // An empty callback makes the tap do nothing.
    QObject::connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    // The labels and bar start from a default progress, so the card has its full height before the
    // first real update.
    setProgress({});
    layoutCard();
}

void BatchProgressView::setProgress(BatchProgress progress) {
    progress_->setText(QString::fromStdString(batchProgressText(progress)));
    // The bar counts in ints; a batch is far below that.
    bar_->setRange(0, static_cast<int>(std::min<std::size_t>(progress.total, INT_MAX)));
    // Clamping done to total keeps the value inside the range; with a total of 0 the range is 0 to
    // 0, which QProgressBar shows as a busy indicator.
    bar_->setValue(static_cast<int>(std::min(progress.done, progress.total)));
}

void BatchProgressView::setStopping(bool stopping) {
    status_->setVisible(stopping);
    cancel_->setEnabled(!stopping);
    // The note changes the card's height, so the card is sized and centred again.
    layoutCard();
}

void BatchProgressView::setOnCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
}

QRect BatchProgressView::cardRect() const {
    return card_->geometry();
}

void BatchProgressView::layoutCard() {
    // The card is at most kCardWidth wide and keeps 16 pixels free on each side: a 250-wide view
    // gives a 218-wide card. Its height comes from the layout at that width, because the labels
    // wrap.
    const int width = std::min(kCardWidth, std::max(0, this->width() - 32));
    const int height = card_->layout()->hasHeightForWidth()
                           ? card_->layout()->totalHeightForWidth(width)
                           : card_->layout()->totalSizeHint().height();
    card_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    update();
}

bool BatchProgressView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // raise puts the cover back above any sibling that was added after it.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void BatchProgressView::resizeEvent(QResizeEvent*) {
    layoutCard();
}

void BatchProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dim = kit::ui::namedColor("black");
    dim.setAlphaF(kDimAlpha);
    // The whole view is filled with black at 35% alpha before the card is drawn on top.
    painter.fillRect(rect(), dim);
    // Raised like an alert card, so it stands out from the dimmed screen in dark mode too.
    painter.fillPath(kit::ui::continuousRoundedRect(card_->geometry(), kCardRadius),
                     kit::ui::namedColor("tertiarySystemBackground"));
}
