// A grid of equally sized cells that flows left to right and wraps, grouped in sections with
// optional header text, and the adapter that binds a stream of sections to it. Only the rows in
// view (and a row either side) have cells, reused as the grid scrolls; updates keep each visible
// identity's cell. The keyboard moves a focus ring over the items (arrows, Shift+arrows, Space,
// Ctrl+A) and reports each request to the screen, which owns the selection. Main thread only.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/CollectionKeys.h"
#include "kit/ui/SectionModel.h"
#include "rx/Disposable.h"
#include "rx/Observable.h"

class QLabel;

namespace kit::ui {

class CollectionView : public QScrollArea {
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    void setItemSize(QSize size);
    QSize itemSize() const { return itemSize_; }
    // Between items of a row and between rows.
    void setSpacing(int spacing);
    // Around the items of every section, below its header.
    void setSectionInsets(QMargins insets);
    QMargins sectionInsets() const { return insets_; }
    void setSections(std::vector<Section> sections, bool animated = false);

    std::function<void(const IndexPath&, const Item&)> onSelected;
    // Runs at the start of every layout pass, so a layout can size items from the width.
    std::function<void(CollectionView&)> prepareLayout;

    // The cell showing that identity, or null when it is not in view.
    Cell* cellFor(const QString& identity) const;
    Cell* cellAt(const IndexPath& path) const;
    // The item under a point of the viewport, none over spacing, insets or headers.
    std::optional<IndexPath> indexPathAt(QPoint viewportPoint) const;
    // In the coordinates of the scrolled content.
    QRect frameFor(const IndexPath& path) const;
    // Items per row at the current width.
    int columns() const;
    // Cells currently made, visible or pooled: bounded by the rows in view, not the items.
    int cellCount() const;

    // The item the keyboard is on; it follows its identity through updates. A click moves it.
    std::optional<IndexPath> focusedIndexPath() const { return focused_; }
    // Also the anchor of the next Shift+arrow. Scrolls the item into view; none hides the ring.
    void setFocusedIndexPath(std::optional<IndexPath> path);
    // Called after the focus moved, for every key the view takes.
    std::function<void(const CollectionKeyIntent&)> onKeyIntent;
    // Drawn over the focused cell while the view has the keyboard and was last driven by it.
    QWidget* focusRing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Live {
        Cell* cell;
        QString reuseIdentifier;
        QString contentKey;
        IndexPath path;
    };
    struct SectionFrame {
        int headerY = -1;
        int itemsTop = 0;
    };

    void relayout(bool animated, bool update = false);
    void computeFrames();
    // Gives cells to the items in view and takes them from the rest; `update` reconfigures
    // kept cells whose content changed.
    void placeCells(bool update, bool animated);
    void recycle(Live& live);
    const Item* itemAt(const IndexPath& path) const;
    // The path an arrow key leads to from `from`; `from` itself at an edge.
    IndexPath step(const IndexPath& from, int key) const;
    std::optional<IndexPath> firstItem() const;
    // Keeps the anchor.
    void moveFocus(std::optional<IndexPath> path);
    void report(CollectionKeyIntent::Kind kind);
    void updateFocusRing();

    QWidget* content_;
    std::vector<Section> sections_;
    std::vector<SectionFrame> frames_;
    std::map<QString, Live> live_;
    std::map<QString, std::vector<Cell*>> pool_;
    std::map<QString, QLabel*> headers_;
    QSize itemSize_{100, 100};
    int spacing_ = 2;
    QMargins insets_;
    Cell* pressed_ = nullptr;
    bool inLayout_ = false;
    int cellCount_ = 0;
    QWidget* ring_ = nullptr;
    std::optional<IndexPath> focused_;
    std::optional<IndexPath> anchor_;
    QString focusedIdentity_;
    QString anchorIdentity_;
    // A click hides the ring until the keyboard is used again.
    bool keyboardDriven_ = false;
};

class CollectionAdapter {
public:
    CollectionAdapter(CollectionView* collection, rx::Observable<std::vector<Section>> sections,
                      bool animated = false);
    // Also hands the view's key requests to `keys` while the adapter lives.
    CollectionAdapter(CollectionView* collection, rx::Observable<std::vector<Section>> sections,
                      std::function<void(const CollectionKeyIntent&)> keys, bool animated = false);
    ~CollectionAdapter();
    CollectionAdapter(const CollectionAdapter&) = delete;
    CollectionAdapter& operator=(const CollectionAdapter&) = delete;

private:
    QPointer<CollectionView> collection_;
    rx::Disposable subscription_;
};

}  // namespace kit::ui
