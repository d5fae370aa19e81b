// One remembered place as a row of the usage list: up to three lines of address text, its map
// snapshot, the favourite and selection marks, and what the star, the delete action and a tap
// do. Plain value; the closures are called on the main thread.
#pragma once

#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/SectionModel.h"

struct LocationUsageCellViewModel {
    std::string line1;
    // Hidden when absent.
    std::optional<std::string> line2;
    std::optional<std::string> line3;
    std::optional<QImage> mapSnapshot;
    bool isFavorite = false;
    // The entry's coordinate is exactly the selected location.
    bool isSelected = false;
    // One action: delete.
    std::vector<kit::ui::SwipeAction> trailingSwipeActions;
    std::function<void()> toggleFavorite;
    std::function<void()> onSelected;
    // The entry's id.
    std::string id;

    const std::string& identity() const { return id; }
};
