// A row of the album list: the album's newest photo, its title, and a spinner until the photo
// arrives. Takes its content only from a cell model. Main thread only.
#pragma once

#include <optional>

#include "kit/ui/SectionModel.h"
#include "lumora/Scenes/AlbumsList/AlbumsListCellViewModel.h"

class QLabel;

namespace kit::ui {
class ActivityIndicator;
}

// The thumbnail, filling a rounded square; draws nothing without an image.
class AlbumImageView : public QWidget {
public:
    explicit AlbumImageView(QWidget* parent = nullptr);
    const AssetImagePtr& image() const { return image_; }
    void setImage(AssetImagePtr image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AssetImagePtr image_;
    QImage decoded_;
};

class AlbumsListCell : public kit::ui::Cell {
public:
    static constexpr int kImageSide = 56;

    explicit AlbumsListCell(QWidget* parent = nullptr);

    AlbumImageView* albumImageView() const { return albumImageView_; }
    QLabel* albumNameLabel() const { return albumNameLabel_; }
    kit::ui::ActivityIndicator* activity() const { return activity_; }

    const std::optional<AlbumsListCellViewModel>& cellModel() const { return cellModel_; }
    void setCellModel(AlbumsListCellViewModel model);

    void prepareForReuse() override;
    QSize sizeHint() const override;

private:
    void reset();

    AlbumImageView* albumImageView_;
    QLabel* albumNameLabel_;
    kit::ui::ActivityIndicator* activity_;
    std::optional<AlbumsListCellViewModel> cellModel_;
};
