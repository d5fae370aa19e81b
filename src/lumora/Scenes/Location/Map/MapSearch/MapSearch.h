// The map search's view over the feature's store: a search field, then a row for a typed
// coordinate and one row per place suggestion. Every edit goes to the store at once; the query
// follows 300 ms after the last edit. The keyboard drives it too: Escape cancels, Return chooses
// the highlighted row (the first unless Up and Down moved it). Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lumora/Scenes/Location/Map/MapSearch/MapSearchFeature.h"
#include "lumora/Scenes/Location/Map/MapSearch/SearchTextDebounce.h"
#include "rx/DisposeBag.h"
#include "rx/Scheduler.h"
#include "store/Store.h"

class MapSearchItem;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kit::ui {
class Button;
}

// Each row reports its analytics event before it sends its view action.
class MapSearch : public QWidget {
public:
    using Store = store::Store<MapSearchFeature::State, MapSearchFeature::Action>;

    static constexpr double kCornerRadius = 10;
    // On a wide window the search keeps a readable column in the middle.
    static constexpr int kMaximumWidth = 560;

    // A null scheduler waits on rx::mainScheduler().
    explicit MapSearch(std::shared_ptr<Store> store, double cornerRadius = kCornerRadius,
                       rx::SchedulerPtr debounceScheduler = nullptr, QWidget* parent = nullptr);
    ~MapSearch() override;

    // Sends onAppear and puts the keyboard into the field.
    void appear();
    // What Escape does; nothing when none.
    void setOnCancel(std::function<void()> onCancel);

    const std::shared_ptr<Store>& store() const { return store_; }
    double cornerRadius() const { return cornerRadius_; }
    QLineEdit* textField() const { return textField_; }
    kit::ui::Button* clearButton() const { return clearButton_; }
    QWidget* searchRow() const { return searchRow_; }
    // The search row and the rows below it; clicks inside it never reach this view.
    QWidget* panel() const { return panel_; }
    // The rows shown, top to bottom.
    const std::vector<MapSearchItem*>& items() const { return items_; }
    // Whether the field is being edited (it has the keyboard); the clear button shows meanwhile.
    bool isEditing() const { return isEditing_; }
    // The row Return chooses; none without rows.
    std::optional<std::size_t> highlightedRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rows {
        std::optional<kit::maps::Coordinate> coordinate;
        MapSearchFeature::Completions results;
        bool operator==(const Rows&) const = default;
    };

    void bind();
    void showRows(const Rows& rows);
    void setEditing(bool editing);
    void moveHighlight(int step);
    void setHighlight(std::size_t row);

    std::shared_ptr<Store> store_;
    double cornerRadius_;
    QWidget* panel_ = nullptr;
    QWidget* searchRow_ = nullptr;
    QLineEdit* textField_ = nullptr;
    kit::ui::Button* clearButton_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<MapSearchItem*> items_;
    std::size_t highlighted_ = 0;
    bool isEditing_ = false;
    std::function<void()> onCancel_;
    SearchTextDebounce debounce_;
    rx::DisposeBag bag_;
};
