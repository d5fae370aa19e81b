/*
 * Lays out the usage list as three views stacked in one grid cell: the table, a click-through
 * empty-state note and a large spinner. viewDidLoad starts the spinner and, when a view model is
 * set, taps its sections stream. Each emission is stored in shown_, stops the spinner and shows
 * the note only when no section has rows. The tapped stream is then mapped to table sections and
 * handed to a TableAdapter. Row clicks are resolved by position against shown_ and run that row's
 * own onSelected. The destructor drops the adapter and the bag before the members they write into.
 */
#include "lumora/Scenes/Location/List/LocationListController.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/Location/List/LocationUsageCell.h"
#include "lumora/Scenes/Location/List/SymbolImageView.h"

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// Converts each list section to a table section keyed by its identity, carrying the optional
// header and footer. Each row becomes a LocationUsageCell item keyed by the row's identity, and
// its swipe actions carry over. The row model is copied into the configure closure, so the cell is
// filled from the value it had when the sections were built.
std::vector<kit::ui::Section> tableSections(const std::vector<LocationListSection>& sections) {
    std::vector<kit::ui::Section> table;
    for (const LocationListSection& section : sections) {
        kit::ui::Section rows;
        rows.identity = QString::fromStdString(section.model.identity);
        if (section.model.header) rows.header = QString::fromStdString(*section.model.header);
        if (section.model.footer) rows.footer = QString::fromStdString(*section.model.footer);
        for (const LocationUsageCellViewModel& item : section.items) {
            auto row = kit::ui::Item::make<LocationUsageCell>(
                QString::fromStdString(item.identity()),
                [item](LocationUsageCell& cell) { cell.setCellModel(item); });
            row.trailingActions = item.trailingSwipeActions;
            rows.items.push_back(std::move(row));
        }
        table.push_back(std::move(rows));
    }
    return table;
}

// An empty vector, or sections that all have no items, count as empty; that is when the note
// shows.
bool hasRows(const std::vector<LocationListSection>& sections) {
    for (const auto& section : sections) {
        if (!section.items.empty()) return true;
    }
    return false;
}

}  // namespace

LocationListController::LocationListController() = default;

LocationListController::~LocationListController() {
    // The bindings write into this screen: end them before its members go.
    adapter_.reset();
    bag_.clear();
}

kit::ui::TableView* LocationListController::tableView() const {
    return tableView_;
}

kit::ui::ActivityIndicator* LocationListController::activity() const {
    return activity_;
}

QWidget* LocationListController::emptyView() const {
    return emptyView_;
}

QLabel* LocationListController::emptyTitleLabel() const {
    return emptyTitleLabel_;
}

LocationUsageCell* LocationListController::cellFor(const std::string& id) const {
    if (!tableView_) return nullptr;
    return dynamic_cast<LocationUsageCell*>(tableView_->cellFor(QString::fromStdString(id)));
}

void LocationListController::loadView() {
    auto* view = new QWidget;
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("systemBackground"));
    auto* stack = new QGridLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);

    tableView_ = new kit::ui::TableView(view);
    tableView_->setContentInsets(QMargins(0, kTopInset, 0, kBottomInset));
    stack->addWidget(tableView_, 0, 0);

    emptyView_ = new QWidget(view);
    // The note sits over the table in the same grid cell, so it lets clicks pass through to the
    // table underneath.
    emptyView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(emptyView_);
    column->setContentsMargins(40, 24, 40, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new SymbolImageView(40, emptyView_);
    symbol->setSymbol("mappin.and.ellipse", kit::ui::namedColor("TextSecondary"));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    emptyTitleLabel_ = new QLabel(text("NO_RECENT_LOCATIONS"), emptyView_);
    emptyTitleLabel_->setFont(kit::ui::systemFont(17, kit::ui::FontWeight::semibold));
    emptyTitleLabel_->setAlignment(Qt::AlignCenter);
    emptyTitleLabel_->setStyleSheet(
        QStringLiteral("color: %1;").arg(kit::ui::namedColor("label").name(QColor::HexArgb)));
    column->addWidget(emptyTitleLabel_);
    auto* hint = new QLabel(text("NO_RECENT_LOCATIONS_HINT"), emptyView_);
    hint->setFont(kit::ui::systemFont(14));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(kit::ui::namedColor("TextSecondary").name(QColor::HexArgb)));
    column->addWidget(hint);
    column->addStretch(1);
    stack->addWidget(emptyView_, 0, 0);
    // Hidden until the first emission tells whether there are rows.
    emptyView_->hide();

    activity_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::large, view);
    stack->addWidget(activity_, 0, 0, Qt::AlignCenter);
    setView(view);
}

void LocationListController::viewDidLoad() {
    activity_->startAnimating();
    // Without a view model the spinner keeps running and the table stays unbound.
    if (!viewModel) return;

    // The table reports rows by position; the sections it shows are kept to find the model.
    auto sections = viewModel->section.asObservable().doOnNext(
        [this](const std::vector<LocationListSection>& latest) {
            shown_ = latest;
            activity_->stopAnimating();
            emptyView_->setVisible(!hasRows(latest));
        });
    tableView_->onSelected = [this](const kit::ui::IndexPath& path, const kit::ui::Item&) {
        // Positions come from the table and may not match shown_. Out-of-range sections or items
        // are ignored rather than indexed.
        if (path.section < 0 || path.section >= static_cast<int>(shown_.size())) return;
        const auto& items = shown_[static_cast<std::size_t>(path.section)].items;
        if (path.item < 0 || path.item >= static_cast<int>(items.size())) return;
        // A copy: selecting rebuilds the sections.
        if (auto onSelected = items[static_cast<std::size_t>(path.item)].onSelected) onSelected();
    };
    // The adapter subscribes to the mapped stream, so the doOnNext above runs before each table
    // update. shown_ therefore matches the sections the adapter shows.
    adapter_ = std::make_unique<kit::ui::TableAdapter>(tableView_, sections.map(tableSections));
}
