#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "lumora/Scenes/PhotoLibrary/PhotoCheckmark.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "rx/BehaviorSubject.h"

namespace {

// In a 100-point cell the badge sits 5 points from the top and right edges, and its check runs
// through the points of the inset square.
TEST(PhotoGridCell, BadgeSitsTopRightWithItsCheckInTheInsetSquare) {
    PhotoCollectionCell cell;
    cell.setAttribute(Qt::WA_DontShowOnScreen);
    cell.show();
    cell.resize(100, 100);
    EXPECT_EQ(cell.checkmark()->geometry(), QRect(70, 5, 25, 25));
    cell.resize(120, 120);
    EXPECT_EQ(cell.checkmark()->geometry(), QRect(90, 5, 25, 25));

    const auto points = PhotoCheckmark::checkPoints(QRectF(0, 0, 25, 25));
    const QPointF expected[] = {{8.146, 13.292}, {10.917, 16.062}, {17.25, 9.729}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 0.001) << i;
        EXPECT_NEAR(points[i].y(), expected[i].y(), 0.001) << i;
    }
}

// The cell follows its model while it has it; reuse drops the model's bindings, so a late
// thumbnail of the earlier photo never lands in the reused cell.
TEST(PhotoGridCell, FollowsItsModelUntilReused) {
    PhotoCollectionCell cell;
    cell.resize(100, 100);
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());
    EXPECT_TRUE(cell.checkmark()->isHidden());

    rx::BehaviorSubject<AssetImagePtr> image(nullptr);
    rx::BehaviorSubject<bool> selected(false);
    PhotoCollectionCellViewModel model{"a", image.asObservable(), selected.asObservable(), {}};
    cell.setCellModel(model);
    auto thumbnail = std::make_shared<kit::photos::Image>();
    thumbnail->width = 2;
    thumbnail->height = 2;
    thumbnail->stride = 6;
    thumbnail->bytes.assign(12, 200);
    image.onNext(thumbnail);
    selected.onNext(true);
    EXPECT_EQ(cell.photoImageView()->image(), thumbnail);
    EXPECT_FALSE(cell.checkmark()->isHidden());
    EXPECT_FALSE(cell.selectionView()->isHidden());
    selected.onNext(false);
    EXPECT_TRUE(cell.checkmark()->isHidden());
    EXPECT_TRUE(cell.selectionView()->isHidden());
    selected.onNext(true);

    cell.prepareForReuse();
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());
    EXPECT_TRUE(cell.checkmark()->isHidden());
    EXPECT_TRUE(cell.selectionView()->isHidden());
    EXPECT_FALSE(image.hasObservers());
    image.onNext(std::make_shared<kit::photos::Image>(*thumbnail));
    EXPECT_TRUE(cell.photoImageView()->showsPlaceholder());
}

TEST(PhotoGridCell, HighlightShowsOnlyWhilePressed) {
    PhotoCollectionCell cell;
    cell.resize(100, 100);
    const auto send = [&cell](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF at(50, 50);
        QMouseEvent event(type, at, cell.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&cell, &event);
        // The grid behind the cell must see the press to recognise the tap.
        EXPECT_FALSE(event.isAccepted());
    };
    EXPECT_TRUE(cell.highlightOverlayView()->isHidden());

    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(cell.isHighlighted());
    EXPECT_FALSE(cell.highlightOverlayView()->isHidden());
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(cell.isHighlighted());
    EXPECT_TRUE(cell.highlightOverlayView()->isHidden());

    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(cell.highlightOverlayView()->isHidden()) << "a right press highlighted the cell";
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);

    // A cell reused while pressed comes back plain.
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    cell.prepareForReuse();
    EXPECT_TRUE(cell.highlightOverlayView()->isHidden());
}

}  // namespace
