/*
 * Builds the album list screen and wires it to its view model. loadView puts a title above a grid
 * in which the spinner sits over the table. viewDidLoad sets the localized title and, when a view
 * model is set, feeds its section stream through tableSections into a TableAdapter, while
 * recording each emission in shown_ so selections by index path can find their action. The first
 * emission stops the spinner, and a dismiss action closes the screen.
 */
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <map>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/AlbumsList/AlbumsListCell.h"

namespace {

// Albums that share a title are one item to the list model, but the table needs every row
// it shows to have its own identity, so repeats get a counter.
std::vector<kit::ui::Section> tableSections(const std::vector<AlbumsListSection>& sections) {
    // One counter per title across every section. Three albums with the same title get the bare
    // title, then the title with a separator character and 1, then with 2.
    std::map<std::string, int> seen;
    std::vector<kit::ui::Section> table;
    for (const AlbumsListSection& section : sections) {
        kit::ui::Section rows;
        rows.identity = QString::fromStdString(section.model.identity);
        if (section.model.header) rows.header = QString::fromStdString(*section.model.header);
        if (section.model.footer) rows.footer = QString::fromStdString(*section.model.footer);
        for (const AlbumsListCellViewModel& item : section.items) {
            QString identity = QString::fromStdString(item.identity());
            // The post-increment leaves 0 for the first occurrence, so it keeps the bare title.
            if (const int repeat = seen[item.identity()]++; repeat > 0)
                identity += QStringLiteral("\u001f%1").arg(repeat);
            // The configuring lambda holds its own copy of the cell model.
            rows.items.push_back(kit::ui::Item::make<AlbumsListCell>(
                identity, [item](AlbumsListCell& cell) { cell.setCellModel(item); }));
        }
        table.push_back(std::move(rows));
    }
    return table;
}

}  // namespace

AlbumsListController::AlbumsListController() = default;
AlbumsListController::~AlbumsListController() = default;

kit::ui::TableView* AlbumsListController::tableView() const {
    return tableView_;
}

kit::ui::ActivityIndicator* AlbumsListController::activity() const {
    return activity_;
}

QLabel* AlbumsListController::titleLabel() const {
    return titleLabel_;
}

void AlbumsListController::loadView() {
    auto* view = new QWidget;
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("systemGroupedBackground"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleLabel_ = new QLabel(view);
    titleLabel_->setFont(kit::ui::systemFont(17, kit::ui::FontWeight::semibold));
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setContentsMargins(16, 14, 16, 6);
    column->addWidget(titleLabel_);

    // The spinner sits over the middle of the table while the albums load.
    auto* stack = new QGridLayout;
    tableView_ = new kit::ui::TableView(view);
    stack->addWidget(tableView_, 0, 0);
    activity_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::large, view);
    stack->addWidget(activity_, 0, 0, Qt::AlignCenter);
    column->addLayout(stack, 1);
    setView(view);
}

void AlbumsListController::viewDidLoad() {
    const QString title = QString::fromStdString(kit::ui::localized("SWITCH_ALBUM"));
    setTitle(title);
    titleLabel_->setText(title);
    activity_->startAnimating();
    // Without a view model, the spinner keeps turning over an empty table.
    if (!viewModel) return;

    // The table reports rows by position; the sections it shows are kept to find the model.
    auto sections = viewModel->section.doOnNext(
        [this](const std::vector<AlbumsListSection>& latest) { shown_ = latest; });
    tableView_->onSelected = [this](const kit::ui::IndexPath& path, const kit::ui::Item&) {
        // Paths that do not match the recorded sections are ignored rather than indexed.
        if (path.section < 0 || path.section >= static_cast<int>(shown_.size())) return;
        const auto& items = shown_[static_cast<std::size_t>(path.section)].items;
        if (path.item < 0 || path.item >= static_cast<int>(items.size())) return;
        // A copy: the action closes this screen.
        if (auto onSelected = items[static_cast<std::size_t>(path.item)].onSelected) onSelected();
    };
    adapter_ = std::make_unique<kit::ui::TableAdapter>(tableView_, sections.map(tableSections));

    // The spinner stops on the first emission, even an empty one.
    viewModel->section.take(1)
        .subscribe([this](const std::vector<AlbumsListSection>&) { activity_->stopAnimating(); })
        .disposed(bag_);
    viewModel->actions
        .subscribe([this](const AlbumsListViewModel::Action& action) {
            // Any action other than dismiss is ignored.
            if (action == AlbumsListViewModel::Action::dismiss) dismiss(true);
        })
        .disposed(bag_);
}

void AlbumsListController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Checked on every appearance, because the screen can be shown with or without a navigation
    // controller.
    titleLabel_->setVisible(navigationController() == nullptr);
}
