/*
 * Derives size classes from a window size, gives delegates a default that answers none, and lets a
 * presentation controller reach the presenting controller and container widget through the
 * presented controller's private data.
 */
#include "kit/ui/PresentationController.h"

#include "kit/ui/detail/ViewControllerPrivate.h"

namespace kit::ui {

TraitCollection TraitCollection::forSize(QSize size) {
    TraitCollection traits;
    // Widths below 600 are compact: 390 by 844 is compact wide and regular tall, and 1280 by 800
    // is regular both ways.
    traits.horizontalSizeClass = size.width() < 600 ? SizeClass::compact : SizeClass::regular;
    traits.verticalSizeClass = size.height() < 500 ? SizeClass::compact : SizeClass::regular;
    return traits;
}

PresentationControllerDelegate::~PresentationControllerDelegate() = default;

ModalPresentationStyle PresentationControllerDelegate::adaptivePresentationStyle(
    PresentationController&, const TraitCollection&) {
    return ModalPresentationStyle::none;
}

PresentationController::PresentationController(ViewController& presented) : presented_(presented) {}

ViewController* PresentationController::presentingViewController() const {
    return presented_.presentingViewController();
}

QWidget* PresentationController::containerView() const {
    const auto& d = detail::ViewControllerPrivate::of(presented_);
    // Null when the presented controller has no presentation record.
    return d.presentation ? d.presentation->container.data() : nullptr;
}

}  // namespace kit::ui
