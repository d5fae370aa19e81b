/*
 * Builds and drives the compact place view. The constructor lays out one row holding a text
 * column, a spinner and a map snapshot, then subscribes to the three relays of the shared
 * observable object. Each address or not-found change rebuilds the whole text column through
 * showAddress, using both current values. Each snapshot change swaps the spinner and the map.
 * LocationViewHosting owns that object; it records each value it is given and pushes it into the
 * matching relay, so its getters return the last values set. The subscriptions are tied to bag_.
 */
#include "lumora/Scenes/Location/LocationView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Effects.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Strings.h"
#include "lumora/Scenes/Location/Photos/Preview/MapSnapshot.h"

namespace {

// Shared style for every line in the text column: right-aligned, vertically centered, kFontSize
// system font in the "label" color. The placeholder and the no-address line start from it too.
QLabel* lineLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(kit::ui::systemFont(LocationView::kFontSize));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kit::ui::namedColor("label"));
    label->setPalette(palette);
    return label;
}

}  // namespace

LocationView::LocationView(std::shared_ptr<LocationViewObservableObject> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);

    auto* text = new QWidget(this);
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    placeholder_ = lineLabel(QStringLiteral("..."), text);
    QPalette dimmed = placeholder_->palette();
    QColor half = dimmed.color(QPalette::WindowText);
    // Halves whatever alpha the label color already has, so opaque 1.0 becomes 0.5 and the "..."
    // looks dimmer than a real address line.
    half.setAlphaF(half.alphaF() * 0.5);
    dimmed.setColor(QPalette::WindowText, half);
    placeholder_->setPalette(dimmed);
    placeholder_->setGraphicsEffect(new kit::ui::ShimmerEffect({true, 0.15, 70, 1}));
    textLayout->addWidget(placeholder_);
    noAddress_ = lineLabel(QString::fromStdString(kit::ui::localized("NO_ADDRESS_FOUND")), text);
    textLayout->addWidget(noAddress_);
    linesView_ = new QWidget(text);
    linesLayout_ = new QVBoxLayout(linesView_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(0);
    textLayout->addWidget(linesView_);
    row->addWidget(text, 0, Qt::AlignVCenter);

    progress_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::medium, this);
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    snapshot_ = new MapSnapshot(this);
    snapshot_->setCornerRadius(kSnapshotCornerRadius);
    snapshot_->setFixedSize(kSnapshotSide, kSnapshotSide);
    row->addWidget(snapshot_, 0, Qt::AlignVCenter);

    // Each of the two address relays reads the other's current value, so a change to either one
    // shows the combination of both.
    model_->address.asObservable()
        .subscribe([this](const std::optional<Address>& address) {
            showAddress(address, model_->isAddressNotFound.value());
        })
        .disposed(bag_);
    model_->isAddressNotFound.asObservable()
        .subscribe([this](bool notFound) { showAddress(model_->address.value(), notFound); })
        .disposed(bag_);
    model_->mapSnapshot.asObservable()
        .subscribe([this](const std::optional<QImage>& snapshot) { showSnapshot(snapshot); })
        .disposed(bag_);
}

std::vector<QLabel*> LocationView::lines() const {
    std::vector<QLabel*> result;
    for (int i = 0; i < linesLayout_->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(linesLayout_->itemAt(i)->widget()))
            result.push_back(label);
    }
    return result;
}

void LocationView::showAddress(const std::optional<Address>& address, bool notFound) {
    // With no address, notFound picks either the placeholder or the no-address line. With an
    // address, both are hidden and notFound is ignored; the lines view then shows only if
    // displayLines() yields a value.
    placeholder_->setVisible(!address && !notFound);
    noAddress_->setVisible(!address && notFound);
    // Every earlier line label is removed and deleted before new ones are added, so repeated
    // updates never stack lines.
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto lines = address ? address->displayLines() : std::nullopt;
    linesView_->setVisible(lines.has_value());
    if (lines) {
        // Only the lines that are present become labels, kept in first, second, third order; for
        // example, first and third set gives two labels.
        for (const auto* line : {&lines->first, &lines->second, &lines->third}) {
            if (*line)
                linesLayout_->addWidget(lineLabel(QString::fromStdString(**line), linesView_));
        }
    }
    updateGeometry();
}

void LocationView::showSnapshot(const std::optional<QImage>& snapshot) {
    if (snapshot) {
        progress_->stopAnimating();
        progress_->hide();
        snapshot_->setImage(*snapshot);
        snapshot_->show();
    } else {
        snapshot_->hide();
        progress_->show();
        progress_->startAnimating();
    }
    // The map is wider than the spinner it replaces: whoever places this view must hear of it.
    updateGeometry();
}

void LocationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = kit::ui::namedColor("White View Background");
    // Halves the named color's alpha and fills a continuous rounded rect of kCornerRadius over the
    // whole widget; the child widgets draw on top of it.
    plate.setAlphaF(plate.alphaF() * 0.5);
    painter.fillPath(kit::ui::continuousRoundedRect(rect(), kCornerRadius), plate);
}

LocationViewHosting::LocationViewHosting(QWidget* parent)
    : QWidget(parent),
      model_(std::make_shared<LocationViewObservableObject>()),
      hosted_(new LocationView(model_, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hosted_);
}

void LocationViewHosting::setMapSnapshot(std::optional<QImage> snapshot) {
    // The copy kept here backs the getter, while the relay receives the moved original.
    mapSnapshot_ = snapshot;
    model_->mapSnapshot.accept(std::move(snapshot));
}

void LocationViewHosting::setAddress(std::optional<Address> address) {
    address_ = address;
    model_->address.accept(std::move(address));
}

void LocationViewHosting::setAddressNotFound(bool notFound) {
    addressNotFound_ = notFound;
    model_->isAddressNotFound.accept(notFound);
}
