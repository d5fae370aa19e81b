/*
 * Lays out sections of cells inside a scroll area whose content widget it sizes itself.
 * setSections stores the sections, lets the CellStore supply a cell per item with a flag for new
 * ones, rebuilds cells_ so that cells_[s][i] shows sections_[s].items[i], syncs header and footer
 * labels keyed by section identity, and calls relayout to position everything from top to bottom.
 * The view filters every cell's events for taps and hover, and offers swipe actions as a menu or a
 * trailing bar. TableAdapter feeds each emitted section list into setSections.
 */
#include "kit/ui/TableView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <set>

#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "kit/ui/detail/CellStore.h"

namespace kit::ui {
namespace {

// Height of a header band; the label takes 38 px of it, leaving 6 px above the first row.
constexpr int kHeaderHeight = 44;
constexpr int kSideInset = 16;
constexpr double kMoveDuration = 0.3;

// Draws the hairlines between rows.
class TableContent : public QWidget {
public:
    using QWidget::QWidget;
    // Separator y positions, refilled by relayout and drawn on the next paint.
    std::vector<int> separators;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(namedColor("separator"), 1));
        // Lines start at the side inset and run to the right edge.
        for (int y : separators) painter.drawLine(kSideInset, y, width(), y);
    }
};

// A height-for-width cell gets that height (at least 1); any other gets the largest of its size
// hint, minimum height and 44, so a 30 px hint gives 44.
int rowHeight(Cell* cell, int width) {
    if (cell->hasHeightForWidth()) return std::max(1, cell->heightForWidth(width));
    return std::max({cell->sizeHint().height(), cell->minimumHeight(), 44});
}

}  // namespace

TableView::TableView(QWidget* parent)
    : QScrollArea(parent), content_(new TableContent), store_(new detail::CellStore(content_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content_);
    // Not resizable: relayout sets the content size itself, at the viewport's width.
    setWidgetResizable(false);
    setBackgroundColor(viewport(), namedColor("systemBackground"));
    setBackgroundColor(content_, namedColor("systemBackground"));
}

TableView::~TableView() = default;

// A missing text deletes the existing label and yields null; otherwise the label is reused or
// created on content_. Headers are upper-cased, unwrapped and bottom-aligned so they sit on their
// rows; footers wrap and are top-aligned.
QLabel* TableView::label(QLabel* existing, const std::optional<QString>& text, bool header) {
    if (!text) {
        delete existing;
        return nullptr;
    }
    QLabel* label = existing ? existing : new QLabel(content_);
    label->setText(header ? text->toUpper() : *text);
    label->setWordWrap(!header);
    label->setFont(systemFont(13));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(namedColor("secondaryLabel").name(QColor::HexArgb)));
    label->setAlignment(header ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignTop);
    label->show();
    return label;
}

void TableView::setSections(std::vector<Section> sections, bool animated) {
    sections_ = std::move(sections);
    // Clearing pressed_ means a press begun before the update cannot complete a tap after it.
    if (actionsBar_) actionsBar_->hide();
    pressed_ = nullptr;
    // The setup callback makes this view the cell's event filter and routes its context-menu
    // request through itemFor, so the menu matches the item the cell shows when asked rather than
    // when set up.
    const auto placed = store_->apply(sections_, [this](Cell* cell) {
        cell->installEventFilter(this);
        cell->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(cell, &QWidget::customContextMenuRequested, this, [this, cell](QPoint at) {
            const Item* item = itemFor(cell);
            if (!item) return;
            auto menu = trailingActionsMenu(item->identity);
            if (menu) menu->exec(cell->mapToGlobal(at));
        });
    });

    std::set<QString> seen;
    std::vector<Cell*> inserted;
    // Rebuilt in section order from placed, which itemFor relies on to map a cell back to its
    // item.
    cells_.clear();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        seen.insert(section.identity);
        // operator[] creates an empty decoration for a section identity seen for the first time.
        Decoration& decoration = decorations_[section.identity];
        decoration.header = label(decoration.header, section.header, true);
        decoration.footer = label(decoration.footer, section.footer, false);
        auto& row = cells_.emplace_back();
        for (const auto& cell : placed[s]) {
            row.push_back(cell.cell);
            if (cell.inserted) inserted.push_back(cell.cell);
        }
    }
    // Deletes the labels of sections no longer present, so decorations_ holds only current
    // identities.
    for (auto it = decorations_.begin(); it != decorations_.end();) {
        if (seen.count(it->first) > 0) {
            ++it;
            continue;
        }
        delete it->second.header;
        delete it->second.footer;
        it = decorations_.erase(it);
    }
    relayout(animated, inserted);
}

void TableView::setContentInsets(const QMargins& insets) {
    insets_ = QMargins(0, insets.top(), 0, insets.bottom());
    relayout(false, {});
}

// A header takes a 44 px band, a headerless section after the first gets a 20 px gap, each row
// spans the full width, and a footer sits 6 px below its rows and advances its height plus 12.
// With no inset, a header and two 44 px rows put the rows at 44 and 88, a separator at 87, and end
// at 132.
void TableView::relayout(bool animated, const std::vector<Cell*>& inserted) {
    const int width = viewport()->width();
    auto* content = static_cast<TableContent*>(content_);
    content->separators.clear();
    std::vector<std::pair<QWidget*, QRect>> frames;
    int y = insets_.top();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Decoration& decoration = decorations_[sections_[s].identity];
        if (decoration.header) {
            decoration.header->setGeometry(kSideInset, y, width - 2 * kSideInset,
                                           kHeaderHeight - 6);
            y += kHeaderHeight;
        } else if (s > 0) {
            y += 20;
        }
        for (Cell* cell : cells_[s]) {
            const int height = rowHeight(cell, width);
            frames.emplace_back(cell, QRect(0, y, width, height));
            y += height;
            // A separator only between rows of the same section, one pixel above the next row.
            if (cell != cells_[s].back()) content->separators.push_back(y - 1);
        }
        if (decoration.footer) {
            const int height = decoration.footer->heightForWidth(width - 2 * kSideInset);
            decoration.footer->setGeometry(kSideInset, y + 6, width - 2 * kSideInset, height);
            y += height + 12;
        }
    }
    // Never shorter than the viewport.
    content_->resize(width, std::max(y + insets_.bottom(), viewport()->height()));

    const std::set<Cell*> fresh(inserted.begin(), inserted.end());
    if (!animated) {
        for (const auto& [cell, frame] : frames) {
            setFrame(cell, frame);
            setAlpha(cell, 1);
        }
        content_->update();
        return;
    }
    // When animated, new cells jump to their final frame fully transparent so they only fade in,
    // while the others slide from where they are.
    for (const auto& [cell, frame] : frames) {
        if (fresh.count(static_cast<Cell*>(cell)) > 0) {
            setFrame(cell, frame);
            setAlpha(cell, 0);
        }
    }
    animate(kMoveDuration, [&] {
        for (const auto& [cell, frame] : frames) {
            setFrame(cell, frame);
            setAlpha(cell, 1);
        }
    });
    content_->update();
}

// Row widths and wrapped heights follow the viewport width.
void TableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout(false, {});
}

// Linear search over cells_; path is filled only when the cell is found.
const Item* TableView::itemFor(const Cell* cell, IndexPath* path) const {
    for (std::size_t s = 0; s < cells_.size(); ++s) {
        for (std::size_t i = 0; i < cells_[s].size(); ++i) {
            if (cells_[s][i] != cell) continue;
            if (path) *path = {int(s), int(i)};
            return &sections_[s].items[i];
        }
    }
    return nullptr;
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    auto* cell = dynamic_cast<Cell*>(watched);
    if (!cell) return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Only a left press arms a tap, and only on that cell.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = cell;
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A tap needs a left-button release inside the same cell the press armed; any release
            // disarms.
            const bool tap = pressed_ == cell && mouse->button() == Qt::LeftButton &&
                             cell->rect().contains(mouse->position().toPoint());
            pressed_ = nullptr;
            IndexPath path;
            const Item* item = tap ? itemFor(cell, &path) : nullptr;
            if (item && onSelected) {
                // The handler may replace the sections; hand it a copy.
                const Item chosen = *item;
                onSelected(path, chosen);
            }
            break;
        }
        case QEvent::Enter:
            // Hovering a row replaces any previous action bar with this row's.
            if (const Item* item = itemFor(cell)) showTrailingActions(item->identity);
            break;
        default:
            break;
    }
    // Returns the base result, so the cell still receives every event.
    return QScrollArea::eventFilter(watched, event);
}

std::unique_ptr<QMenu> TableView::trailingActionsMenu(const QString& identity) {
    const auto path = indexPathFor(identity);
    if (!path) return nullptr;
    const Item& item = sections_[path->section].items[path->item];
    if (item.trailingActions.empty()) return nullptr;
    auto menu = std::make_unique<QMenu>();
    for (const SwipeAction& action : item.trailingActions) {
        // A destructive action without a title is shown with the localized DELETE text.
        const QString title =
            action.title.isEmpty() && action.style == SwipeAction::Style::destructive
                ? QString::fromStdString(localized("DELETE"))
                : action.title;
        QAction* entry = menu->addAction(title);
        // The handler is copied so the connection does not refer to the Item, which setSections
        // may replace.
        auto handler = action.handler;
        connect(entry, &QAction::triggered, this, [handler] {
            if (handler) handler();
        });
    }
    return menu;
}

void TableView::showTrailingActions(const QString& identity) {
    // Any previous bar is removed even when this row has no actions.
    delete actionsBar_;
    actionsBar_ = nullptr;
    Cell* cell = cellFor(identity);
    const auto path = indexPathFor(identity);
    if (!cell || !path) return;
    const Item& item = sections_[path->section].items[path->item];
    if (item.trailingActions.empty()) return;
    actionsBar_ = new QWidget(content_);
    auto* row = new QHBoxLayout(actionsBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const SwipeAction& action : item.trailingActions) {
        auto* button = new Button(action.symbol, action.title, actionsBar_);
        button->setTintColor(Qt::white);
        const QColor background =
            action.background.isValid()
                ? action.background
                : namedColor(action.style == SwipeAction::Style::destructive ? "systemRed"
                                                                             : "systemGray");
        button->setBackgroundColor(background);
        button->setCornerRadius(0);
        button->setMinimumWidth(64);
        auto handler = action.handler;
        connect(button, &Button::clicked, this, [handler] {
            if (handler) handler();
        });
        row->addWidget(button);
    }
    const QRect frame = kit::ui::frame(cell);
    const int width = actionsBar_->sizeHint().width();
    // Right-aligned on the cell, as tall as it and as wide as its buttons ask, then raised above
    // the rows.
    actionsBar_->setGeometry(frame.right() + 1 - width, frame.top(), width, frame.height());
    actionsBar_->show();
    actionsBar_->raise();
}

Cell* TableView::cellFor(const QString& identity) const {
    return store_->cellFor(identity);
}

std::optional<IndexPath> TableView::indexPathFor(const QString& identity) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        for (std::size_t i = 0; i < sections_[s].items.size(); ++i) {
            if (sections_[s].items[i].identity == identity) return IndexPath{int(s), int(i)};
        }
    }
    return std::nullopt;
}

QLabel* TableView::headerLabel(int section) const {
    // Out-of-range sections give null.
    if (section < 0 || std::size_t(section) >= sections_.size()) return nullptr;
    const auto found = decorations_.find(sections_[section].identity);
    return found == decorations_.end() ? nullptr : found->second.header;
}

QLabel* TableView::footerLabel(int section) const {
    if (section < 0 || std::size_t(section) >= sections_.size()) return nullptr;
    const auto found = decorations_.find(sections_[section].identity);
    return found == decorations_.end() ? nullptr : found->second.footer;
}

TableAdapter::TableAdapter(TableView* table, rx::Observable<std::vector<Section>> sections,
                           bool animated) {
    // The QPointer makes emissions after the table is destroyed do nothing.
    QPointer<TableView> target(table);
    subscription_ = sections.subscribe([target, animated](const std::vector<Section>& next) {
        if (target) target->setSections(next, animated);
    });
}

TableAdapter::~TableAdapter() {
    // Stops further emissions from reaching the table.
    subscription_.dispose();
}

}  // namespace kit::ui
