// Places used before, from the real window: a place written into a photo comes back in the list
// source with its address and map, a star keeps it among the favourites across a restart, and
// choosing it writes it into other photos. Files are read back with exiftool.
#include <gtest/gtest.h>

#include <QLabel>

#include "EndToEnd/LocationFlowFixture.h"
#include "kit/ui/Button.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TableView.h"
#include "lumora/Scenes/Location/List/LocationListController.h"
#include "lumora/Scenes/Location/List/LocationUsageCell.h"
#include "lumora/Scenes/Location/LocationController.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "lumora/Views/ConfirmSelection.h"

namespace {

using namespace app_window_test;

class LocationListFlowTest : public LocationFlowTest {
protected:
    LocationListController* list() const { return dynamic_cast<LocationListController*>(source()); }
    // The one row of the list; null while there is none.
    LocationUsageCell* onlyRow() const {
        if (!list() || list()->shownSections().size() != 1) return nullptr;
        const auto& section = list()->shownSections().front();
        if (section.items.size() != 1) return nullptr;
        return list()->cellFor(section.items.front().identity());
    }
    // Headers are shown in capitals.
    QString onlyHeader() const {
        QLabel* header = list()->tableView()->headerLabel(0);
        return header ? header->text() : QString();
    }

    // The "List" segment, until it shows a row with an address line and its map.
    void showList() {
        kit::ui::SegmentedControl* segments = location()->locationSourceSegmentedControl();
        click(segments, segments->segmentRect(1).center());
        ASSERT_TRUE(waitUntil(
            [&] {
                LocationUsageCell* row = onlyRow();
                return row && row->isVisible() && row->cellModel() &&
                       row->cellModel()->mapSnapshot.has_value() &&
                       row->lineOne()->text().contains(u"Sydney");
            },
            60000))
            << "the list never showed the place with its address and map";
    }
};

TEST_F(LocationListFlowTest, AUsedPlaceIsListedStarredAcrossARestartAndWrittenAgain) {
    // Written once: the place joins the history.
    ASSERT_NO_FATAL_FAILURE(choosePhotos({0}));
    const auto first = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(
        QStringLiteral("-33.8568, 151.2153"),
        [](MapSearchItem& item) { return item.subtitle() == text("SHOW_COORDINATE_ON_MAP"); }));
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());

    ASSERT_NO_FATAL_FAILURE(choosePhotos({1, 2}));
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(showList());
    EXPECT_EQ(onlyHeader(), text("RECENT").toUpper());
    EXPECT_FALSE(onlyRow()->cellModel()->isFavorite);

    click(onlyRow()->markFavoriteButton());
    ASSERT_TRUE(waitUntil([&] { return onlyRow() && onlyHeader() == text("FAVORITES").toUpper(); }))
        << "the star never moved the place to the favourites";
    EXPECT_TRUE(onlyRow()->cellModel()->isFavorite);

    // Quit and start again: the favourite is still there.
    ASSERT_NO_FATAL_FAILURE(relaunch());
    ASSERT_NO_FATAL_FAILURE(choosePhotos({1, 2}));
    const auto second = selectedFiles();
    ASSERT_NO_FATAL_FAILURE(openLocation());
    ASSERT_NO_FATAL_FAILURE(showList());
    EXPECT_EQ(onlyHeader(), text("FAVORITES").toUpper());
    EXPECT_FALSE(location()->confirmSelectionView()->isActionEnabled());

    click(onlyRow());
    ASSERT_TRUE(waitUntil([&] {
        return onlyRow() && onlyRow()->selectionView()->isVisible() &&
               location()->confirmSelectionView()->isActionEnabled();
    })) << "choosing the row never selected it";
    ASSERT_NO_FATAL_FAILURE(confirmUpdate());
    for (const auto& file : second) {
        const auto gps = gpsOf(file);
        ASSERT_TRUE(gps) << file;
        EXPECT_NEAR(gps->latitude, -33.8568, 1e-6);
        EXPECT_NEAR(gps->longitude, 151.2153, 1e-6);
    }
    ASSERT_TRUE(gpsOf(first.front()));
}

}  // namespace
