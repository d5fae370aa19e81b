// Keeps one cell per item identity across updates and a pool of cells to reuse by kind.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <map>
#include <vector>

#include "kit/ui/SectionModel.h"

namespace kit::ui::detail {

class CellStore {
public:
    explicit CellStore(QWidget* host) : host_(host) {}

    struct Placed {
        Cell* cell;
        bool inserted;
    };
    // Cells for the new items in order, one list per section. Cells of vanished identities go
    // to the pool (hidden, their bags emptied); new identities take a pooled cell of their kind
    // or a new one. `created` runs once for each new cell.
    std::vector<std::vector<Placed>> apply(const std::vector<Section>& sections,
                                           const std::function<void(Cell*)>& created);
    Cell* cellFor(const QString& identity) const;

private:
    QWidget* host_;
    struct Live {
        Cell* cell;
        QString reuseIdentifier;
        QString contentKey;
    };
    std::map<QString, Live> live_;
    std::map<QString, std::vector<Cell*>> pool_;
};

}  // namespace kit::ui::detail
