// The filter bar: the album button and the filter menu when it has room, one "show filters"
// button when it is squeezed below its compact height. Observes a FiltersViewObservableObject.
// Main thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "rx/DisposeBag.h"

class FiltersViewObservableObject;
class FilterLabel;
class QAbstractButton;

namespace kit::ui {
class Button;
class CheckMenu;
}  // namespace kit::ui

class FiltersView : public QWidget {
public:
    static constexpr double kTransitionDuration = 0.3;
    // Opacity of the filter control while there is no action to set a filter.
    static constexpr double kInertOpacity = 0.4;

    FiltersView(std::shared_ptr<FiltersViewObservableObject> model, double compactAppearanceHeight,
                QWidget* parent = nullptr);
    ~FiltersView() override;

    const std::shared_ptr<FiltersViewObservableObject>& model() const { return model_; }
    double compactAppearanceHeight() const { return compactAppearanceHeight_; }
    // Follows the height: below the compact appearance height the bar is compact.
    bool isCompact() const { return compact_; }

    kit::ui::Button* compactButton() const { return compactButton_; }
    QAbstractButton* albumButton() const { return albumButton_; }
    FilterLabel* albumLabel() const { return albumLabel_; }
    QAbstractButton* filterControl() const { return filterControl_; }
    FilterLabel* filterLabel() const { return filterLabel_; }
    // One entry per filter, rebuilt on every change of the model; opened by the filter control.
    kit::ui::CheckMenu* filterMenu() const { return filterMenu_; }
    // The two rows the bar switches between; each fills the bar while shown.
    QWidget* compactRow() const { return compactRow_; }
    QWidget* fullRow() const { return fullRow_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeRows(bool animated);
    void openFilterMenu();

    std::shared_ptr<FiltersViewObservableObject> model_;
    double compactAppearanceHeight_;
    bool compact_ = false;
    // Set while a switch between the rows animates, so resizes meanwhile retarget it.
    int transitions_ = 0;
    QWidget* compactRow_;
    QWidget* fullRow_;
    kit::ui::Button* compactButton_;
    QAbstractButton* albumButton_;
    FilterLabel* albumLabel_;
    QAbstractButton* filterControl_;
    FilterLabel* filterLabel_;
    kit::ui::CheckMenu* filterMenu_;
    rx::DisposeBag bag_;
};
