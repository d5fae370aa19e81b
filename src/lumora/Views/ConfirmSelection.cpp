/*
 * Builds the confirm bar: a photo stack beside a stretching action button, both driven by relays
 * on a shared model. ConfirmSelectionHosting owns the model and keeps plain copies of the four
 * properties for its getters. Each of its setters writes the copy, pushes it to the model and, for
 * the three relays, asks the layout for a new size. ConfirmSelection subscribes to the relays and
 * copies each value into the stack or the button; the subscriptions end with its dispose bag.
 */
#include "lumora/Views/ConfirmSelection.h"

#include <QHBoxLayout>

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/PhotoStack.h"

ConfirmSelectionViewObservableObject::ConfirmSelectionViewObservableObject(
    QString actionName, std::vector<AssetImagePtr> selectedImages, bool isActionEnabled,
    std::function<void()> onConfirmTap)
    : actionName(std::move(actionName)),
      selectedImages(std::move(selectedImages)),
      isActionEnabled(isActionEnabled),
      onConfirmTap(std::move(onConfirmTap)) {}

ConfirmSelection::ConfirmSelection(std::shared_ptr<ConfirmSelectionViewObservableObject> viewModel,
                                   QWidget* parent)
    : QWidget(parent),
      viewModel_(std::move(viewModel)),
      stack_(new PhotoStack(kStackSize, 24, PhotoStack::StackDirection::bottomLeft, 10, this)),
      button_(new ActionButton(QString(), std::nullopt, kit::ui::namedColor("AccentColor"),
                               kit::ui::systemFont(16, kit::ui::FontWeight::semibold), {}, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(stack_, 0, Qt::AlignVCenter);
    // Stretch 1 lets the button take all the width the stack leaves.
    row->addWidget(button_, 1, Qt::AlignVCenter);

    button_->setToolTip(QString::fromStdString(kit::ui::localized("TOOLTIP_CONFIRM_SELECTION")));
    // The model outlives this view, which owns the button.
    ConfirmSelectionViewObservableObject* model = viewModel_.get();
    // The model is captured rather than its callback, so a later setOnConfirmTap takes effect at
    // the next tap without rewiring the button.
    button_->setAction([model] {
        if (model->onConfirmTap) model->onConfirmTap();
    });
    model->actionName.asObservable()
        .subscribe([this](const QString& name) { button_->setText(name); })
        .disposed(bag_);
    model->selectedImages.asObservable()
        .subscribe(
            [this](const std::vector<AssetImagePtr>& images) { stack_->setOriginalImages(images); })
        .disposed(bag_);
    model->isActionEnabled.asObservable()
        .subscribe([this](const bool& enabled) { button_->setEnabled(enabled); })
        .disposed(bag_);
}

ConfirmSelectionHosting::ConfirmSelectionHosting(QWidget* parent)
    : QWidget(parent),
      viewModel_(std::make_shared<ConfirmSelectionViewObservableObject>(
          actionName_, selectedImages_, isActionEnabled_, onConfirmTap_)),
      hosted_(new ConfirmSelection(viewModel_, this)) {
    auto* pin = new QHBoxLayout(this);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(hosted_);
}

void ConfirmSelectionHosting::setActionName(const QString& name) {
    actionName_ = name;
    viewModel_->actionName.accept(name);
    contentChanged();
}

void ConfirmSelectionHosting::setSelectedImages(std::vector<AssetImagePtr> images) {
    selectedImages_ = std::move(images);
    viewModel_->selectedImages.accept(selectedImages_);
    contentChanged();
}

void ConfirmSelectionHosting::setIsActionEnabled(bool enabled) {
    isActionEnabled_ = enabled;
    viewModel_->isActionEnabled.accept(enabled);
    contentChanged();
}

void ConfirmSelectionHosting::setOnConfirmTap(std::function<void()> onConfirmTap) {
    onConfirmTap_ = std::move(onConfirmTap);
    // Only the model is updated here: the callback does not affect the size, so no layout pass is
    // requested.
    viewModel_->onConfirmTap = onConfirmTap_;
}

void ConfirmSelectionHosting::confirm() {
    // Checked here as well, because this path does not go through the disabled button.
    if (isActionEnabled_ && onConfirmTap_) onConfirmTap_();
}

void ConfirmSelectionHosting::contentChanged() {
    hosted_->updateGeometry();
    updateGeometry();
}
