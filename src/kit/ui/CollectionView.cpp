#include "kit/ui/CollectionView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <set>

#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"
#include "kit/ui/View.h"
#include "kit/ui/detail/CellStore.h"

namespace kit::ui {
namespace {
constexpr int kHeaderHeight = 36;
}  // namespace

CollectionView::CollectionView(QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), store_(new detail::CellStore(content_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content_);
    setWidgetResizable(false);
    setBackgroundColor(viewport(), namedColor("systemBackground"));
    setBackgroundColor(content_, namedColor("systemBackground"));
}

CollectionView::~CollectionView() = default;

void CollectionView::setItemSize(QSize size) {
    itemSize_ = size;
    relayout(false);
}

void CollectionView::setSpacing(int spacing) {
    spacing_ = spacing;
    relayout(false);
}

int CollectionView::columns() const {
    const int width = viewport()->width();
    return std::max(1, (width + spacing_) / std::max(1, itemSize_.width() + spacing_));
}

void CollectionView::setSections(std::vector<Section> sections, bool animated) {
    sections_ = std::move(sections);
    pressed_ = nullptr;
    const auto placed =
        store_->apply(sections_, [this](Cell* cell) { cell->installEventFilter(this); });
    cells_.clear();
    std::set<QString> seen;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        auto& row = cells_.emplace_back();
        for (const auto& cell : placed[s]) {
            row.push_back(cell.cell);
            if (cell.inserted && animated) setAlpha(cell.cell, 0);
        }
        const Section& section = sections_[s];
        seen.insert(section.identity);
        QLabel*& header = headers_[section.identity];
        if (!section.header) {
            delete header;
            header = nullptr;
            continue;
        }
        if (!header) {
            header = new QLabel(content_);
            header->setFont(systemFont(17, FontWeight::semibold));
            header->show();
        }
        header->setText(*section.header);
    }
    for (auto it = headers_.begin(); it != headers_.end();) {
        if (seen.count(it->first) > 0) {
            ++it;
            continue;
        }
        delete it->second;
        it = headers_.erase(it);
    }
    relayout(animated);
}

void CollectionView::relayout(bool animated) {
    const int width = viewport()->width();
    const int perRow = columns();
    std::vector<std::pair<QWidget*, QRect>> frames;
    int y = 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        QLabel* header = headers_[sections_[s].identity];
        if (header) {
            header->setGeometry(8, y, width - 16, kHeaderHeight);
            y += kHeaderHeight;
        }
        const auto& cells = cells_[s];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int column = int(i) % perRow;
            const int line = int(i) / perRow;
            frames.emplace_back(cells[i], QRect(column * (itemSize_.width() + spacing_),
                                                y + line * (itemSize_.height() + spacing_),
                                                itemSize_.width(), itemSize_.height()));
        }
        const int lines = (int(cells.size()) + perRow - 1) / perRow;
        y += lines * (itemSize_.height() + spacing_);
    }
    content_->resize(width, std::max(y, viewport()->height()));
    const auto apply = [&] {
        for (const auto& [cell, frame] : frames) {
            setFrame(cell, frame);
            setAlpha(cell, 1);
        }
    };
    if (animated)
        animate(0.3, apply);
    else
        apply();
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout(false);
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    auto* cell = dynamic_cast<Cell*>(watched);
    if (!cell) return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pressed_ = cell;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool tap = pressed_ == cell && mouse->button() == Qt::LeftButton &&
                         cell->rect().contains(mouse->position().toPoint());
        pressed_ = nullptr;
        for (std::size_t s = 0; tap && s < cells_.size(); ++s) {
            for (std::size_t i = 0; i < cells_[s].size(); ++i) {
                if (cells_[s][i] != cell || !onSelected) continue;
                const Item chosen = sections_[s].items[i];
                onSelected({int(s), int(i)}, chosen);
                return QScrollArea::eventFilter(watched, event);
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

Cell* CollectionView::cellFor(const QString& identity) const {
    return store_->cellFor(identity);
}

CollectionAdapter::CollectionAdapter(CollectionView* collection,
                                     rx::Observable<std::vector<Section>> sections, bool animated) {
    QPointer<CollectionView> target(collection);
    subscription_ = sections.subscribe([target, animated](const std::vector<Section>& next) {
        if (target) target->setSections(next, animated);
    });
}

CollectionAdapter::~CollectionAdapter() {
    subscription_.dispose();
}

}  // namespace kit::ui
