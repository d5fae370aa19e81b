// The usage list source of the location screen: the remembered places in their sections, a
// spinner until the history is first known, and a note when there is none. Rows select their
// place on a click; the star marks a favourite; delete is offered on hover and in the row's
// context menu. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/Location/List/LocationListViewModel.h"
#include "rx/DisposeBag.h"

class QLabel;
class LocationUsageCell;

namespace kit::ui {
class ActivityIndicator;
class TableAdapter;
class TableView;
}  // namespace kit::ui

class LocationListController : public kit::ui::ViewController {
public:
    static constexpr int kTopInset = 10;
    static constexpr int kBottomInset = 100;

    LocationListController();
    ~LocationListController() override;

    std::shared_ptr<LocationListViewModel> viewModel;

    kit::ui::TableView* tableView() const;
    kit::ui::ActivityIndicator* activity() const;
    QWidget* emptyView() const;
    QLabel* emptyTitleLabel() const;
    // The row of the entry with that id, while it is shown.
    LocationUsageCell* cellFor(const std::string& id) const;
    // The sections as last shown.
    const std::vector<LocationListSection>& shownSections() const { return shown_; }

    void viewDidLoad() override;

protected:
    void loadView() override;

private:
    QPointer<kit::ui::TableView> tableView_;
    QPointer<kit::ui::ActivityIndicator> activity_;
    QPointer<QWidget> emptyView_;
    QPointer<QLabel> emptyTitleLabel_;
    // Declared before the adapter, whose subscription writes it, so it outlives that.
    std::vector<LocationListSection> shown_;
    std::unique_ptr<kit::ui::TableAdapter> adapter_;
    rx::DisposeBag bag_;
};
