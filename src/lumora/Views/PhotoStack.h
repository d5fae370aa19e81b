// A fanned stack of photo cards with the number of photos on top, as the editor and the confirm
// bar show a selection. The fan is drawn inside the widget: it reserves room on the side the
// cards fan out to. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

class PhotoStack : public QWidget {
public:
    enum class StackDirection { topLeft, bottomLeft };

    static constexpr std::size_t kMaxDrawnCards = 20;
    static constexpr double kCardOffset = 10;

    // One drawn card. k counts from the top card (1) downwards.
    struct Card {
        std::size_t imageIndex = 0;  // into originalImages
        int k = 0;
        QPointF offset;
        double opacity = 1;

        bool operator==(const Card&) const = default;
    };

    // The cards drawn for that many images, bottom card first.
    static std::vector<Card> cards(std::size_t imageCount, StackDirection direction);
    // How far the visible cards reach beyond the frame (fully transparent ones do not count).
    static double fanExtent(std::size_t imageCount);

    explicit PhotoStack(QWidget* parent = nullptr);
    PhotoStack(double size, double fontSize, StackDirection direction, double cornerRadius,
               QWidget* parent = nullptr);

    void setOriginalImages(std::vector<AssetImagePtr> images);
    const std::vector<AssetImagePtr>& originalImages() const { return originalImages_; }

    void setStackSize(double size);
    double stackSize() const { return size_; }
    void setFontSize(double fontSize);
    double fontSize() const { return fontSize_; }
    void setDirection(StackDirection direction);
    StackDirection direction() const { return direction_; }
    void setCornerRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }

    std::vector<Card> cards() const { return cards(originalImages_.size(), direction_); }
    // The number every card shows: all images, not only the drawn ones.
    QString countText() const;
    // Where the top card sits in widget coordinates: the fan and the card centred together when
    // the widget has room for both, else the card centred and the fan cut at the edge.
    QRectF frameRect() const;

    // The top card and the room of the fan; in less room, down to the card alone, the fan is cut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    std::vector<AssetImagePtr> originalImages_;
    std::vector<QImage> drawnImages_;  // converted once per change, parallel to cards()
    double size_ = 150;
    double fontSize_ = 48;
    StackDirection direction_ = StackDirection::topLeft;
    double cornerRadius_ = 10;
};
