// One menu row of a settings-style table: a title between optional symbol images, its colours
// and what choosing it does. Rows are the same for table updates when their titles are.
// Plain value; the closure runs on the main thread.
#pragma once

#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RowMenuCellViewModel {
    std::string text;
    // Symbol names.
    std::optional<std::string> leftImage;
    std::optional<std::string> rightImage;
    // Title colour and tint of both images.
    std::optional<QColor> contentColor;
    std::optional<QColor> backgroundColor;
    std::function<void()> onSelected;
    // A second, smaller line under the title: the state of a setting or why it cannot change.
    std::optional<std::string> detail;
    // A disabled row draws dimmed and ignores taps.
    bool enabled = true;

    const std::string& identity() const { return text; }

    // Everything the row shows; the closure is not compared.
    friend bool operator==(const RowMenuCellViewModel& a, const RowMenuCellViewModel& b) {
        return a.text == b.text && a.leftImage == b.leftImage && a.rightImage == b.rightImage &&
               a.contentColor == b.contentColor && a.backgroundColor == b.backgroundColor &&
               a.detail == b.detail && a.enabled == b.enabled;
    }
};

// One section of menu rows under its title.
struct RowMenuSection {
    std::string model;
    std::vector<RowMenuCellViewModel> items;

    friend bool operator==(const RowMenuSection&, const RowMenuSection&) = default;
};
