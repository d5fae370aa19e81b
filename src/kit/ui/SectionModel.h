// Sections of items for the table and collection views: a section is an identity, an optional
// header and footer, and items that each name their identity, their kind of cell and how to
// configure it. Plain values; the cells they make live on the main thread.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "rx/DisposeBag.h"

namespace kit::ui {

// Base of every cell. Subscriptions a cell makes for the item it shows go into its reuse bag,
// which is emptied when the cell leaves its item and before it shows another.
class Cell : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    rx::DisposeBag& reuseBag() { return reuseBag_; }
    // Runs before the cell is configured for a different item; overrides call the base.
    virtual void prepareForReuse();

private:
    rx::DisposeBag reuseBag_;
};

struct SwipeAction {
    enum class Style { normal, destructive };
    Style style = Style::normal;
    QString title;
    std::string symbol;
    QColor background;
    std::function<void()> handler;
};

struct Item {
    // Unique among all items shown together; updates keep the cell of an identity.
    QString identity;
    // Cells are reused only between items of the same kind.
    QString reuseIdentifier;
    std::function<Cell*()> makeCell;
    std::function<void(Cell&)> configure;
    // When not empty and unchanged since the last update, the cell is not configured again.
    QString contentKey;
    std::vector<SwipeAction> trailingActions;

    template <class C>
    static Item make(QString identity, std::function<void(C&)> configure, QString contentKey = {}) {
        Item item;
        item.identity = std::move(identity);
        item.reuseIdentifier = QString::fromLatin1(typeid(C).name());
        item.makeCell = [] { return new C; };
        item.configure = [configure = std::move(configure)](Cell& cell) {
            configure(static_cast<C&>(cell));
        };
        item.contentKey = std::move(contentKey);
        return item;
    }
};

struct Section {
    QString identity;
    std::optional<QString> header;
    std::optional<QString> footer;
    std::vector<Item> items;
};

struct IndexPath {
    int section = 0;
    int item = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

}  // namespace kit::ui
