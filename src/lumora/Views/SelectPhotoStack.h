// The editor's photo picker control: the selected photos as a stack with "tap to change", or a
// dashed "select photos" square when none is selected. The whole view is one button.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

class PhotoStack;
class QLabel;

class SelectPhotoStack : public QAbstractButton {
public:
    static constexpr int kSide = 150;

    explicit SelectPhotoStack(QWidget* parent = nullptr);

    void setImages(std::vector<AssetImagePtr> images);
    const std::vector<AssetImagePtr>& images() const;
    void setOnTap(std::function<void()> onTap);

    PhotoStack* photoStack() const { return stack_; }
    QLabel* tapToChangeLabel() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return opens the picker as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    PhotoStack* stack_;
    QLabel* label_;
    std::function<void()> onTap_;
};
