// The confirm bar of the selection screens: the selected photos as a small stack beside one
// action button. ConfirmSelectionHosting is the widget screens place; it forwards its four
// properties to the observable object that the painted bar follows. Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "rx/BehaviorRelay.h"
#include "rx/DisposeBag.h"

class ActionButton;
class PhotoStack;

class ConfirmSelectionViewObservableObject {
public:
    ConfirmSelectionViewObservableObject(QString actionName,
                                         std::vector<AssetImagePtr> selectedImages,
                                         bool isActionEnabled, std::function<void()> onConfirmTap);

    rx::BehaviorRelay<QString> actionName;
    rx::BehaviorRelay<std::vector<AssetImagePtr>> selectedImages;
    rx::BehaviorRelay<bool> isActionEnabled;
    // Read at each tap; none does nothing.
    std::function<void()> onConfirmTap;
};

class ConfirmSelection : public QWidget {
public:
    static constexpr double kStackSize = 54;
    static constexpr int kSpacing = 10;

    explicit ConfirmSelection(std::shared_ptr<ConfirmSelectionViewObservableObject> viewModel,
                              QWidget* parent = nullptr);

    const std::shared_ptr<ConfirmSelectionViewObservableObject>& viewModel() const {
        return viewModel_;
    }
    PhotoStack* photoStack() const { return stack_; }
    ActionButton* actionButton() const { return button_; }

private:
    std::shared_ptr<ConfirmSelectionViewObservableObject> viewModel_;
    PhotoStack* stack_;
    ActionButton* button_;
    rx::DisposeBag bag_;
};

class ConfirmSelectionHosting : public QWidget {
public:
    explicit ConfirmSelectionHosting(QWidget* parent = nullptr);

    void setActionName(const QString& name);
    const QString& actionName() const { return actionName_; }
    void setSelectedImages(std::vector<AssetImagePtr> images);
    const std::vector<AssetImagePtr>& selectedImages() const { return selectedImages_; }
    void setIsActionEnabled(bool enabled);
    bool isActionEnabled() const { return isActionEnabled_; }
    // None leaves the button without an action.
    void setOnConfirmTap(std::function<void()> onConfirmTap);
    const std::function<void()>& onConfirmTap() const { return onConfirmTap_; }
    // What Return does on the screen: the tap, while the action is enabled.
    void confirm();

    ConfirmSelection* hostedView() const { return hosted_; }
    const std::shared_ptr<ConfirmSelectionViewObservableObject>& viewModel() const {
        return viewModel_;
    }

private:
    // The bar's size follows its content; the surrounding layout asks again.
    void contentChanged();

    QString actionName_;
    std::vector<AssetImagePtr> selectedImages_;
    bool isActionEnabled_ = true;
    std::function<void()> onConfirmTap_;
    std::shared_ptr<ConfirmSelectionViewObservableObject> viewModel_;
    ConfirmSelection* hosted_;
};
