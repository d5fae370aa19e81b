/*
 * Draws and fills an album row. AlbumImageView keeps the image with its decoded QImage and paints
 * it aspect-filled inside a rounded clip. AlbumsListCell lays out the thumbnail, with a spinner
 * centred over it, beside the title, and binds one cell model at a time. setCellModel and
 * prepareForReuse both go through reset, which ends the previous image subscription before
 * anything is cleared, so a row shows only its current model.
 */
#include "lumora/Scenes/AlbumsList/AlbumsListCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "kit/photos/ImageQt.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/View.h"

AlbumImageView::AlbumImageView(QWidget* parent) : QWidget(parent) {
    kit::ui::setBackgroundColor(this, QColor());
}

void AlbumImageView::setImage(AssetImagePtr image) {
    image_ = std::move(image);
    // The image is decoded once here, not on every paint. A null image gives a null QImage, and
    // paintEvent then draws nothing.
    decoded_ = image_ ? kit::photos::toQImage(*image_) : QImage();
    update();
}

void AlbumImageView::paintEvent(QPaintEvent*) {
    if (decoded_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The clip rounds the corners with a radius of 8 pixels.
    painter.setClipPath(kit::ui::continuousRoundedRect(QRectF(rect()), 8));
    // Aspect fill: the shorter side fits, the longer one is cropped evenly.
    const QSizeF scaled = QSizeF(decoded_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter.drawImage(target, decoded_);
}

AlbumsListCell::AlbumsListCell(QWidget* parent) : kit::ui::Cell(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);

    albumImageView_ = new AlbumImageView(this);
    albumImageView_->setFixedSize(kImageSide, kImageSide);
    activity_ =
        new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::medium, albumImageView_);
    // A layout of its own inside the thumbnail keeps the spinner centred over the image.
    auto* spinnerBox = new QHBoxLayout(albumImageView_);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    spinnerBox->addWidget(activity_, 0, Qt::AlignCenter);
    row->addWidget(albumImageView_);

    albumNameLabel_ = new QLabel(this);
    albumNameLabel_->setFont(kit::ui::systemFont(17));
    albumNameLabel_->setTextFormat(Qt::PlainText);
    QPalette palette = albumNameLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::ui::namedColor("label"));
    albumNameLabel_->setPalette(palette);
    // A stretch of 1 gives the title all the width the thumbnail leaves.
    row->addWidget(albumNameLabel_, 1);

    reset();
}

void AlbumsListCell::setCellModel(AlbumsListCellViewModel model) {
    // Resetting first ends the old model's subscription before the new one starts.
    reset();
    cellModel_ = std::move(model);
    albumNameLabel_->setText(QString::fromStdString(cellModel_->title));
    // The spinner runs until the stream delivers, fails or completes, and each of the three stops
    // it.
    activity_->startAnimating();
    // The reuse bag ends this with the model, so a late thumbnail never lands in another row.
    cellModel_->image
        .subscribe(
            [this](const AssetImagePtr& image) {
                // A null thumbnail clears the image and stops the spinner.
                albumImageView_->setImage(image);
                activity_->stopAnimating();
            },
            [this](rx::Error) { activity_->stopAnimating(); },
            [this] { activity_->stopAnimating(); })
        .disposed(reuseBag());
}

void AlbumsListCell::prepareForReuse() {
    kit::ui::Cell::prepareForReuse();
    reset();
}

void AlbumsListCell::reset() {
    // The bag is cleared first, so no callback of the old model runs after the fields are emptied.
    reuseBag().clear();
    cellModel_.reset();
    albumImageView_->setImage(nullptr);
    albumNameLabel_->setText(QString());
    activity_->stopAnimating();
}

QSize AlbumsListCell::sizeHint() const {
    // Height 72: the 56-pixel thumbnail plus the 8-pixel top and bottom margins.
    return {320, kImageSide + 16};
}
