// A grid of equally sized cells that flows left to right and wraps, grouped in sections with
// optional header text, and the adapter that binds a stream of sections to it. Updates keep
// each identity's cell. Main thread only.
#pragma once

#include <QScrollArea>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/ui/SectionModel.h"
#include "rx/Disposable.h"
#include "rx/Observable.h"

class QLabel;

namespace kit::ui {

namespace detail {
class CellStore;
}

class CollectionView : public QScrollArea {
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    void setItemSize(QSize size);
    void setSpacing(int spacing);
    void setSections(std::vector<Section> sections, bool animated = false);

    std::function<void(const IndexPath&, const Item&)> onSelected;

    Cell* cellFor(const QString& identity) const;
    // Items per row at the current width.
    int columns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout(bool animated);

    QWidget* content_;
    std::unique_ptr<detail::CellStore> store_;
    std::vector<Section> sections_;
    std::vector<std::vector<Cell*>> cells_;
    std::map<QString, QLabel*> headers_;
    QSize itemSize_{100, 100};
    int spacing_ = 2;
    Cell* pressed_ = nullptr;
};

class CollectionAdapter {
public:
    CollectionAdapter(CollectionView* collection, rx::Observable<std::vector<Section>> sections,
                      bool animated = false);
    ~CollectionAdapter();
    CollectionAdapter(const CollectionAdapter&) = delete;
    CollectionAdapter& operator=(const CollectionAdapter&) = delete;

private:
    rx::Disposable subscription_;
};

}  // namespace kit::ui
