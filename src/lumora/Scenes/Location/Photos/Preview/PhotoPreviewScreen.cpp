/*
 * Builds the preview's widgets, binds them to slices of the store's state, and places them by
 * hand. bind subscribes to the photo, the location, the map snapshot and the address pair, and
 * most of these updates end in layOut. layOut centres a column of the photo (or the progress
 * indicator) above the use button, and pins the location summary to the photo's bottom-trailing
 * corner. The button sends ConfirmPhotoLocation with the state's current location, and appear
 * sends OnAppear. The subscriptions live in bag_ and end with the screen.
 */
#include "lumora/Scenes/Location/Photos/Preview/PhotoPreviewScreen.h"

#include <QEvent>
#include <QLayout>
#include <algorithm>

#include "kit/photos/ImageQt.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "lumora/Scenes/Location/LocationView.h"
#include "lumora/Scenes/Location/Photos/Preview/PreviewImage.h"

namespace {

using Feature = PhotoPreviewFeature;
using State = Feature::State;

}  // namespace

PhotoPreviewScreen::PhotoPreviewScreen(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    progress_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::medium, this);
    progress_->setColor(kit::ui::namedColor("AccentColor"));
    // Three times its hinted size (kProgressScale); with no photo, layOut uses this size for the
    // top of the column.
    progress_->resize(progress_->sizeHint() * kProgressScale);
    progress_->setHidesWhenStopped(true);

    photo_ = new PreviewImage(this);
    photo_->hide();
    // A child of the photo, so layOut places it in the photo's coordinates and it hides with the
    // photo.
    location_ = new LocationViewHosting(photo_);

    useButton_ = new kit::ui::Button(this);
    useButton_->setText(QString::fromStdString(kit::ui::localized("USE_THIS_LOCATION")));
    useButton_->setFont(kit::ui::systemFont(16, kit::ui::FontWeight::semibold));
    useButton_->setTintColor(kit::ui::namedColor("AccentColor"));
    // On a plate: the location screen shows through the backdrop, and its own bar sits right
    // where this button does on a wide window.
    useButton_->setBackgroundColor(kit::ui::namedColor("White View Background"));
    // Enabled only once the location subscription sees a location.
    useButton_->setEnabled(false);
    // eventFilter lays out again whenever the summary's layout asks to be redone.
    location_->installEventFilter(this);
    // Last, because the subscriptions touch every widget created above.
    bind();
}

PhotoPreviewScreen::~PhotoPreviewScreen() = default;

void PhotoPreviewScreen::appear() {
    store_->send(Feature::View{Feature::OnAppear{}});
}

void PhotoPreviewScreen::bind() {
    QObject::connect(useButton_, &QAbstractButton::clicked, this, [this] { useLocation(); });

    store_->observe(&State::photo)
        .subscribe([this](const AssetImagePtr& photo) { showPhoto(photo); })
        .disposed(bag_);
    store_->observe(&State::location)
        .subscribe([this](const std::optional<Location>& location) {
            useButton_->setEnabled(location.has_value());
            // A photo without a place has no summary to wait for.
            location_->setVisible(location.has_value());
        })
        .disposed(bag_);
    store_->observe(&State::mapSnapshot)
        .subscribe([this](const std::optional<QImage>& snapshot) {
            location_->setMapSnapshot(snapshot);
            layOut();
        })
        .disposed(bag_);
    // Address and not-found are observed as one pair, so the summary gets both before it is laid
    // out.
    store_
        ->observe(
            [](const State& state) { return std::pair(state.address, state.addressNotFound); })
        .subscribe([this](const std::pair<std::optional<Address>, bool>& address) {
            location_->setAddress(address.first);
            location_->setAddressNotFound(address.second);
            layOut();
        })
        .disposed(bag_);
}

void PhotoPreviewScreen::showPhoto(const AssetImagePtr& photo) {
    // A null photo clears the image, which makes layOut fall back to the indicator's size.
    photo_->setImage(photo ? kit::photos::toQImage(*photo) : QImage());
    photo_->setVisible(photo != nullptr);
    if (photo) {
        progress_->stopAnimating();
    } else {
        progress_->startAnimating();
    }
    layOut();
}

void PhotoPreviewScreen::useLocation() {
    const auto location = store_->state().location;
    // The location is read from the state at click time; with none, nothing is logged or sent.
    if (!location) return;
    Analytics::log(LocationEvent::photoPreviewLocationSelected());
    store_->send(Feature::View{Feature::ConfirmPhotoLocation{*location}});
}

void PhotoPreviewScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

bool PhotoPreviewScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == location_ && event->type() == QEvent::LayoutRequest) layOut();
    // The base result is returned, so the summary still receives its layout request.
    return QWidget::eventFilter(watched, event);
}

void PhotoPreviewScreen::layOut() {
    // Example: a 400×600 window gives a 368×568 content rect; with a 200×44 button hint the
    // photo's room is 368×516.
    const QRect content = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QSize button = useButton_->sizeHint().boundedTo(content.size());
    // The photo or the indicator, then the button, as one column centred both ways.
    QSize top = progress_->size();
    const QImage& image = photo_->image();
    if (!image.isNull()) {
        const QSize room(content.width(),
                         std::max(0, content.height() - button.height() - kSpacing));
        // Never beyond the photo's own pixels on this screen: a small photo stays small rather
        // than blurred.
        const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
        const QSize ownPixels(int(image.width() / ratio), int(image.height() / ratio));
        // Kept at 1×1 or more, so the aspect-ratio scaling below always has a non-empty target,
        // even with no room left.
        top = ownPixels.boundedTo(room).expandedTo(QSize(1, 1));
        // Rescaling the photo's own size into the bounded box restores its aspect ratio when only
        // one side was clipped.
        top = image.size().scaled(top, Qt::KeepAspectRatio);
    }
    const int columnHeight = top.height() + kSpacing + button.height();
    // Centred vertically, or pinned to the top when the column is taller than the content.
    // Example: a 368+8+44=420 column in 568 gives y = 16+74 = 90.
    const int y = content.top() + std::max(0, (content.height() - columnHeight) / 2);
    const QRect topFrame(QPoint(content.left() + (content.width() - top.width()) / 2, y), top);
    // The indicator is only moved; it keeps its scaled size.
    progress_->move(topFrame.topLeft());
    photo_->setGeometry(topFrame);
    // QRect::bottom() is inclusive, hence the +1 before the spacing; in the example the button
    // starts at 90+367+1+8 = 466.
    useButton_->setGeometry(QRect(QPoint(content.left() + (content.width() - button.width()) / 2,
                                         topFrame.bottom() + 1 + kSpacing),
                                  button));

    // The summary keeps to the photo's bottom-trailing corner, inside its padding.
    const QSize room = photo_->size() - QSize(2 * kLocationPadding, 2 * kLocationPadding);
    // Layouts keep their last size hint until they are next activated; the summary's content
    // may have changed since (address lines, the map in place of the spinner).
    location_->hostedView()->layout()->invalidate();
    location_->layout()->invalidate();
    // The room is clamped at zero for a photo narrower or shorter than twice the padding.
    const QSize summary = location_->sizeHint().boundedTo(room.expandedTo(QSize(0, 0)));
    // Right to left, the summary sits at the photo's bottom-left instead of its bottom-right.
    const QPoint corner =
        layoutDirection() == Qt::RightToLeft
            ? QPoint(kLocationPadding, photo_->height() - kLocationPadding - summary.height())
            : QPoint(photo_->width() - kLocationPadding - summary.width(),
                     photo_->height() - kLocationPadding - summary.height());
    location_->setGeometry(QRect(corner, summary));
}
