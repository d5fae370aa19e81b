// The album list screen: the albums in their sections, a spinner until they are known, and
// closing itself once an album is chosen. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"
#include "lumora/Scenes/AlbumsList/AlbumsListViewModel.h"
#include "rx/DisposeBag.h"

class QLabel;

namespace kit::ui {
class ActivityIndicator;
class TableAdapter;
class TableView;
}  // namespace kit::ui

class AlbumsListController : public kit::ui::ViewController {
public:
    AlbumsListController();
    ~AlbumsListController() override;

    std::shared_ptr<AlbumsListViewModel> viewModel;

    kit::ui::TableView* tableView() const;
    kit::ui::ActivityIndicator* activity() const;
    // Shows the title when no navigation bar does.
    QLabel* titleLabel() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    void loadView() override;

private:
    QPointer<kit::ui::TableView> tableView_;
    QPointer<kit::ui::ActivityIndicator> activity_;
    QPointer<QLabel> titleLabel_;
    // Declared before the adapter, whose subscription writes it, so it outlives that.
    std::vector<AlbumsListSection> shown_;
    std::unique_ptr<kit::ui::TableAdapter> adapter_;
    rx::DisposeBag bag_;
};
