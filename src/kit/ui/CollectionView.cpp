// Kept whole: layout, cell reuse, drag selection and the keyboard focus all read one item geometry.
#include "kit/ui/CollectionView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <set>

#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"
#include "kit/ui/View.h"

namespace kit::ui {
namespace {
// Height of the band a section header takes above its items, and pen width of the focus ring.
constexpr int kHeaderHeight = 36;
constexpr qreal kRingWidth = 3;

// An accent ring with a thin line of the background inside it, so it reads on light and dark
// photos alike. Clicks pass through to the cell beneath.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("collectionFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the path, so the rectangle is inset by half the pen width to
        // keep the ring inside the widget.
        const QRectF outer = QRectF(rect()).adjusted(kRingWidth / 2, kRingWidth / 2,
                                                     -kRingWidth / 2, -kRingWidth / 2);
        painter.setPen(QPen(tintColor(this), kRingWidth));
        painter.drawRoundedRect(outer, 4, 4);
        painter.setPen(QPen(namedColor("systemBackground"), 1.5));
        // The inner line sits half the ring width plus half its own 1.5 px width (0.75) further
        // in, just inside the accent stroke.
        painter.drawRoundedRect(outer.adjusted(kRingWidth / 2 + 0.75, kRingWidth / 2 + 0.75,
                                               -kRingWidth / 2 - 0.75, -kRingWidth / 2 - 0.75),
                                2, 2);
    }
};

}  // namespace

CollectionView::CollectionView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The ring is a child of the scrolled content, so it moves with the cells and takes item
    // frames as they are.
    ring_ = new FocusRing(content_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content_);
    // Not resizable: computeFrames sizes the content itself.
    setWidgetResizable(false);
    setBackgroundColor(viewport(), namedColor("systemBackground"));
    setBackgroundColor(content_, namedColor("systemBackground"));
    // Scrolling only places and recycles cells, with no reconfigure and no animation. It is
    // skipped during relayout, which places cells itself.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!inLayout_) placeCells(false, false);
    });
}

CollectionView::~CollectionView() = default;

void CollectionView::setItemSize(QSize size) {
    // Each layout setter does nothing on an equal value and otherwise relays out without
    // animation.
    if (size == itemSize_) return;
    itemSize_ = size;
    relayout(false);
}

void CollectionView::setSpacing(int spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    relayout(false);
}

void CollectionView::setSectionInsets(QMargins insets) {
    if (insets == insets_) return;
    insets_ = insets;
    relayout(false);
}

int CollectionView::columns() const {
    const int width = viewport()->width() - insets_.left() - insets_.right();
    // The spacing is added to the width because the last column needs no spacing after it. A 400
    // px viewport with 16 px insets leaves 368, and with 100 px items and spacing 10 that gives
    // (368 + 10) / 110 = 3. There is at least one column, and the divisor is at least 1.
    return std::max(1, (width + spacing_) / std::max(1, itemSize_.width() + spacing_));
}

int CollectionView::cellCount() const {
    return cellCount_;
}

void CollectionView::setSections(std::vector<Section> sections, bool animated) {
    sections_ = std::move(sections);
    // A press on a cell from before the change must not complete a tap afterwards.
    pressed_ = nullptr;
    std::set<QString> seen;
    for (const Section& section : sections_) {
        seen.insert(section.identity);
        // operator[] adds an empty entry for a new section identity; a section without a header
        // deletes its label.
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
    // Labels of sections that are no longer present are deleted.
    for (auto it = headers_.begin(); it != headers_.end();) {
        if (seen.count(it->first) > 0) {
            ++it;
            continue;
        }
        delete it->second;
        it = headers_.erase(it);
    }
    // update is true, so existing cells are reconfigured when their contentKey changed.
    relayout(animated, true);
    // The focus stays on its item when it moved, or on the same place when the item left.
    const auto find = [this](const QString& identity) -> std::optional<IndexPath> {
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const auto& items = sections_[s].items;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].identity == identity) return IndexPath{int(s), int(i)};
        }
        return std::nullopt;
    };
    // If the old path still names an item, it is kept. Otherwise the focus goes to the last item
    // of the same section, then to the first item anywhere: focus at (1,7) with section 1 now
    // holding 5 items becomes (1,4).
    const auto clamped = [this](const IndexPath& path) -> std::optional<IndexPath> {
        if (itemAt(path)) return path;
        if (path.section >= 0 && std::size_t(path.section) < sections_.size() &&
            !sections_[path.section].items.empty())
            return IndexPath{path.section, int(sections_[path.section].items.size()) - 1};
        return firstItem();
    };
    if (focused_) {
        auto kept = find(focusedIdentity_);
        focused_ = kept ? kept : clamped(*focused_);
    }
    if (anchor_) {
        auto kept = find(anchorIdentity_);
        // The anchor follows its item, and otherwise collapses onto the focus.
        anchor_ = kept ? kept : focused_;
    }
    const Item* focusedItem = focused_ ? itemAt(*focused_) : nullptr;
    // The stored identities are refreshed from the final paths, and are empty when no item is
    // there.
    focusedIdentity_ = focusedItem ? focusedItem->identity : QString();
    const Item* anchorItem = anchor_ ? itemAt(*anchor_) : nullptr;
    anchorIdentity_ = anchorItem ? anchorItem->identity : QString();
    updateFocusRing();
}

void CollectionView::computeFrames() {
    const int perRow = columns();
    const int step = itemSize_.height() + spacing_;
    // Each section is a header band, when it has a label, then its top inset, its rows and its
    // bottom inset. Seven items at three per row take ceil(7/3) = 3 rows, and each row counts one
    // spacing after it, the last one included.
    frames_.assign(sections_.size(), {});
    int y = 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (headers_[sections_[s].identity]) {
            frames_[s].headerY = y;
            y += kHeaderHeight;
        }
        frames_[s].itemsTop = y + insets_.top();
        const int lines = (int(sections_[s].items.size()) + perRow - 1) / perRow;
        y = frames_[s].itemsTop + lines * step + insets_.bottom();
    }
    // The content is at least as tall as the viewport.
    content_->resize(viewport()->width(), std::max(y, viewport()->height()));
}

QRect CollectionView::frameFor(const IndexPath& path) const {
    if (path.section < 0 || std::size_t(path.section) >= frames_.size()) return {};
    const int perRow = columns();
    // With 3 per row, item 4 sits in column 1 of row 1. A bad section gives an empty rect; the
    // item index is not checked.
    const int column = path.item % perRow;
    const int line = path.item / perRow;
    return QRect(insets_.left() + column * (itemSize_.width() + spacing_),
                 frames_[path.section].itemsTop + line * (itemSize_.height() + spacing_),
                 itemSize_.width(), itemSize_.height());
}

std::optional<IndexPath> CollectionView::indexPathAt(QPoint viewportPoint) const {
    // Viewport coordinates become content coordinates by adding the scroll offset.
    const QPoint point = viewportPoint + QPoint(0, verticalScrollBar()->value());
    const int perRow = columns();
    const int stepX = itemSize_.width() + spacing_;
    const int stepY = itemSize_.height() + spacing_;
    const int x = point.x() - insets_.left();
    // Points in the spacing between columns, left of the inset or past the last column hit
    // nothing.
    if (x < 0 || x % stepX >= itemSize_.width() || x / stepX >= perRow) return std::nullopt;
    // Sections are tried in order. A point below a section's rows gives an index past its item
    // count, so that section is skipped.
    for (std::size_t s = 0; s < frames_.size(); ++s) {
        const int y = point.y() - frames_[s].itemsTop;
        if (y < 0 || y % stepY >= itemSize_.height()) continue;
        const int index = (y / stepY) * perRow + x / stepX;
        if (index < int(sections_[s].items.size())) return IndexPath{int(s), index};
    }
    return std::nullopt;
}

const Item* CollectionView::itemAt(const IndexPath& path) const {
    // Null for any section or item out of range.
    if (path.section < 0 || std::size_t(path.section) >= sections_.size()) return nullptr;
    const auto& items = sections_[path.section].items;
    if (path.item < 0 || std::size_t(path.item) >= items.size()) return nullptr;
    return &items[path.item];
}

void CollectionView::relayout(bool animated, bool update) {
    // The guard stops re-entry and also mutes the scroll-bar handler. A layout setter called from
    // prepareLayout stores its value and returns here, and computeFrames then uses the new value.
    if (inLayout_) return;
    inLayout_ = true;
    if (prepareLayout) prepareLayout(*this);
    computeFrames();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (QLabel* header = headers_[sections_[s].identity])
            header->setGeometry(8, frames_[s].headerY, viewport()->width() - 16, kHeaderHeight);
    }
    placeCells(update, animated);
    inLayout_ = false;
    // The ring is placed again last, since item frames may have moved.
    updateFocusRing();
}

void CollectionView::recycle(Live& live) {
    // A row that leaves stops reacting at once, not only when its cell is reused.
    live.cell->prepareForReuse();
    live.cell->hide();
    // The cell stops counting as pressed, so a later release over its reused self is not a tap.
    if (pressed_ == live.cell) pressed_ = nullptr;
    pool_[live.reuseIdentifier].push_back(live.cell);
}

void CollectionView::placeCells(bool update, bool animated) {
    const int perRow = columns();
    const int stepY = itemSize_.height() + spacing_;
    // One row of margin either side, so a small scroll finds its cells ready.
    const int top = verticalScrollBar()->value() - stepY;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + stepY;
    // Keyed by item identity; emplace keeps the first path if an identity repeats.
    std::map<QString, IndexPath> wanted;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const int count = int(sections_[s].items.size());
        const int lines = (count + perRow - 1) / perRow;
        const int first = std::max(0, (top - frames_[s].itemsTop) / std::max(1, stepY));
        // Sections outside the band get last < first and place nothing.
        const int last = std::min(lines - 1, (bottom - frames_[s].itemsTop) / std::max(1, stepY));
        for (int line = first; line <= last; ++line) {
            for (int i = line * perRow; i < std::min(count, (line + 1) * perRow); ++i)
                wanted.emplace(sections_[s].items[i].identity, IndexPath{int(s), i});
        }
    }
    for (auto it = live_.begin(); it != live_.end();) {
        const auto found = wanted.find(it->first);
        // A live cell is kept only if its item is still wanted with the same reuse identifier;
        // otherwise it goes back to the pool, so an item that changes cell kind gets a fresh cell.
        if (found != wanted.end() &&
            itemAt(found->second)->reuseIdentifier == it->second.reuseIdentifier) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = live_.erase(it);
    }

    std::vector<std::pair<Cell*, QRect>> frames;
    for (const auto& [identity, path] : wanted) {
        const Item& item = *itemAt(path);
        auto found = live_.find(identity);
        if (found != live_.end()) {
            Live& live = found->second;
            // An empty contentKey means the cell is reconfigured on every update pass. Scroll-only
            // passes (update false) only move cells.
            if (update && (item.contentKey.isEmpty() || item.contentKey != live.contentKey)) {
                live.cell->prepareForReuse();
                if (item.configure) item.configure(*live.cell);
                live.contentKey = item.contentKey;
            }
            live.path = path;
            frames.emplace_back(live.cell, frameFor(path));
            continue;
        }
        // A cell comes from the pool for its reuse identifier if it can, and is made otherwise.
        // New cells are parented to the content and filtered for mouse events, and cellCount_
        // counts every cell made, pooled ones included.
        Cell* cell = nullptr;
        auto& pooled = pool_[item.reuseIdentifier];
        if (!pooled.empty()) {
            cell = pooled.back();
            pooled.pop_back();
        } else {
            cell = item.makeCell ? item.makeCell() : new Cell;
            cell->setParent(content_);
            cell->installEventFilter(this);
            ++cellCount_;
        }
        cell->prepareForReuse();
        if (item.configure) item.configure(*cell);
        live_[identity] = {cell, item.reuseIdentifier, item.contentKey, path};
        // An animated update puts a new cell at its final frame, fully transparent, so apply fades
        // it in rather than sliding it.
        if (animated && update) {
            setFrame(cell, frameFor(path));
            setAlpha(cell, 0);
        }
        cell->show();
        frames.emplace_back(cell, frameFor(path));
    }
    // The block sets every placed cell's final frame and alpha 1; animate interpolates to those
    // values over 0.3 s, and otherwise they apply at once.
    const auto apply = [frames] {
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
    // A new width can change the column count, and so every frame.
    relayout(false);
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    auto* cell = dynamic_cast<Cell*>(watched);
    if (!cell) return QScrollArea::eventFilter(watched, event);
    // A left press marks the mouse as the last input, which hides the ring.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pressed_ = cell;
        keyboardDriven_ = false;
        updateFocusRing();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A tap is a left press and a left release on the same cell, with the release still inside
        // it.
        const bool tap = pressed_ == cell && mouse->button() == Qt::LeftButton &&
                         cell->rect().contains(mouse->position().toPoint());
        pressed_ = nullptr;
        if (!tap) return QScrollArea::eventFilter(watched, event);
        for (const auto& [identity, live] : live_) {
            if (live.cell != cell) continue;
            if (const Item* item = itemAt(live.path)) {
                // The item is copied before the callbacks, because a handler that replaces the
                // sections would leave the pointer dangling.
                const Item chosen = *item;
                // The keyboard carries on from the clicked item.
                setFocusedIndexPath(live.path);
                if (onSelected) onSelected(live.path, chosen);
            }
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Only cells placed now are found; items outside the placed band give null.
Cell* CollectionView::cellFor(const QString& identity) const {
    const auto found = live_.find(identity);
    return found == live_.end() ? nullptr : found->second.cell;
}

Cell* CollectionView::cellAt(const IndexPath& path) const {
    const Item* item = itemAt(path);
    return item ? cellFor(item->identity) : nullptr;
}

CollectionAdapter::CollectionAdapter(CollectionView* collection,
                                     rx::Observable<std::vector<Section>> sections, bool animated)
    : CollectionAdapter(collection, std::move(sections), {}, animated) {}

CollectionAdapter::CollectionAdapter(CollectionView* collection,
                                     rx::Observable<std::vector<Section>> sections,
                                     std::function<void(const CollectionKeyIntent&)> keys,
                                     bool animated)
    : collection_(collection) {
    // The key handler is installed only when one is given, but the destructor clears it either
    // way.
    if (collection && keys) collection->onKeyIntent = std::move(keys);
    QPointer<CollectionView> target(collection);
    // Each emission replaces all the sections; the QPointer drops emissions that arrive after the
    // view is gone.
    subscription_ = sections.subscribe([target, animated](const std::vector<Section>& next) {
        if (target) target->setSections(next, animated);
    });
}

CollectionAdapter::~CollectionAdapter() {
    // Disposed first, so no emission can reach the view after the handler is cleared.
    subscription_.dispose();
    if (collection_) collection_->onKeyIntent = nullptr;
}

QWidget* CollectionView::focusRing() const {
    return ring_;
}

std::optional<IndexPath> CollectionView::firstItem() const {
    for (std::size_t s = 0; s < sections_.size(); ++s)
        if (!sections_[s].items.empty()) return IndexPath{int(s), 0};
    return std::nullopt;
}

// Also moves the anchor to the focus, as a click or a fresh start does; moveFocus alone keeps the
// anchor for Shift extension.
void CollectionView::setFocusedIndexPath(std::optional<IndexPath> path) {
    moveFocus(path);
    anchor_ = focused_;
    anchorIdentity_ = focusedIdentity_;
}

void CollectionView::moveFocus(std::optional<IndexPath> path) {
    // A path that names no item clears the focus. A valid one scrolls its item into view with a
    // spacing margin around it.
    const Item* item = path ? itemAt(*path) : nullptr;
    focused_ = item ? path : std::nullopt;
    focusedIdentity_ = item ? item->identity : QString();
    if (focused_) {
        const QRect frame = frameFor(*focused_);
        ensureVisible(frame.center().x(), frame.center().y(), frame.width() / 2 + spacing_,
                      frame.height() / 2 + spacing_);
    }
    updateFocusRing();
}

// Precondition: from.section must be valid, which the key handler checks through itemAt before
// calling. Left and Right walk item by item and cross into the nearest non-empty section, staying
// put at either end.
IndexPath CollectionView::step(const IndexPath& from, int key) const {
    const int perRow = columns();
    const int count = int(sections_[from.section].items.size());
    // The nearest section either side that has items.
    const auto neighbour = [this](int section, int direction) -> std::optional<int> {
        for (int s = section + direction; s >= 0 && std::size_t(s) < sections_.size();
             s += direction)
            if (!sections_[s].items.empty()) return s;
        return std::nullopt;
    };
    switch (key) {
        case Qt::Key_Left:
            if (from.item > 0) return {from.section, from.item - 1};
            if (auto s = neighbour(from.section, -1))
                return {*s, int(sections_[*s].items.size()) - 1};
            return from;
        case Qt::Key_Right:
            if (from.item + 1 < count) return {from.section, from.item + 1};
            if (auto s = neighbour(from.section, 1)) return {*s, 0};
            return from;
        case Qt::Key_Up:
            if (from.item >= perRow) return {from.section, from.item - perRow};
            if (auto s = neighbour(from.section, -1)) {
                // The same column of the last row, or the last item when that row is shorter.
                const int size = int(sections_[*s].items.size());
                const int lastRow = (size - 1) / perRow * perRow;
                // With 4 per row and 10 items in the section above, lastRow = 8, so column 3 maps
                // to min(9, 11) = 9.
                return {*s, std::min(size - 1, lastRow + from.item % perRow)};
            }
            return from;
        case Qt::Key_Down:
            if (from.item + perRow < count) return {from.section, from.item + perRow};
            // Into a shorter last row: its last item.
            if (from.item / perRow < (count - 1) / perRow) return {from.section, count - 1};
            if (auto s = neighbour(from.section, 1))
                return {*s, std::min(int(sections_[*s].items.size()) - 1, from.item % perRow)};
            return from;
        default:
            return from;
    }
}

void CollectionView::report(CollectionKeyIntent::Kind kind) {
    // Nothing is reported without a focus or a handler; the anchor differs from the focus only for
    // extend.
    if (!focused_ || !onKeyIntent) return;
    const IndexPath anchor =
        kind == CollectionKeyIntent::Kind::extend && anchor_ ? *anchor_ : *focused_;
    // A copy: the handler may replace the view's sections, or the handler itself.
    const auto handler = onKeyIntent;
    handler({kind, *focused_, anchor});
}

void CollectionView::keyPressEvent(QKeyEvent* event) {
    using Kind = CollectionKeyIntent::Kind;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const bool extending = modifiers == Qt::ShiftModifier;
    // Ctrl+A sets a focus when there is none, and is accepted even when nothing can be reported.
    if (event->matches(QKeySequence::SelectAll)) {
        keyboardDriven_ = true;
        if (!focused_) setFocusedIndexPath(firstItem());
        report(Kind::selectAll);
        return event->accept();
    }
    // Only plain or Shift arrows and plain Space are handled here; every other key goes to the
    // scroll area.
    if (!(arrow && (modifiers == Qt::NoModifier || extending)) &&
        !(key == Qt::Key_Space && modifiers == Qt::NoModifier))
        return QScrollArea::keyPressEvent(event);
    event->accept();
    keyboardDriven_ = true;
    // With no valid focus, any handled key, Space or Shift+arrow included, only places the focus
    // on the first item.
    if (!focused_ || !itemAt(*focused_)) {
        // The first key only shows where the keyboard is.
        setFocusedIndexPath(firstItem());
        report(Kind::moveFocus);
        return;
    }
    if (key == Qt::Key_Space) {
        anchor_ = focused_;
        anchorIdentity_ = focusedIdentity_;
        updateFocusRing();
        report(Kind::toggle);
        return;
    }
    // The anchor is kept across consecutive Shift+arrows, so the range keeps growing from where it
    // started.
    if (!extending || !anchor_) {
        anchor_ = focused_;
        anchorIdentity_ = focusedIdentity_;
    }
    const IndexPath next = step(*focused_, key);
    // A plain arrow that cannot move reports nothing.
    const bool moved = !(next == *focused_);
    moveFocus(next);
    if (extending) {
        report(Kind::extend);
        return;
    }
    anchor_ = focused_;
    anchorIdentity_ = focusedIdentity_;
    if (moved) report(Kind::moveFocus);
}

void CollectionView::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Only keyboard-caused focus turns on the ring; mouse focus leaves keyboardDriven_ unchanged.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        keyboardDriven_ = true;
        if (!focused_) setFocusedIndexPath(firstItem());
    }
    updateFocusRing();
}

void CollectionView::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    updateFocusRing();
}

void CollectionView::updateFocusRing() {
    if (!ring_) return;
    // Shown only for a valid focused item, after keyboard input, while the view has focus; it is
    // raised above the cells.
    const bool shown = focused_ && keyboardDriven_ && hasFocus() && itemAt(*focused_);
    if (!shown) {
        ring_->hide();
        return;
    }
    ring_->setGeometry(frameFor(*focused_));
    ring_->raise();
    ring_->show();
    ring_->update();
}

}  // namespace kit::ui
