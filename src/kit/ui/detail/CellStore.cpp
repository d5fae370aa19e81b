/*
 * Reconciles a new list of sections of items against the cells already on screen, keyed by each
 * item's identity string. apply first sends cells of vanished identities to a pool keyed by reuse
 * identifier. It then walks the new items in order, keeping a live cell of the same kind and
 * otherwise taking one from the pool or making a new one. Each cell the store makes sits either in
 * live_ or in pool_. cellFor reads only live_, so it reflects the latest apply.
 */
#include "kit/ui/detail/CellStore.h"

#include <set>

namespace kit::ui {

// Clearing reuseBag_ drops what an earlier configure stored there. apply calls this before every
// reconfigure and whenever a cell goes to the pool.
void Cell::prepareForReuse() {
    reuseBag_.clear();
}

}  // namespace kit::ui

namespace kit::ui::detail {

std::vector<std::vector<CellStore::Placed>> CellStore::apply(
    const std::vector<Section>& sections, const std::function<void(Cell*)>& created) {
    // The set of identities that appear anywhere in the new sections. An identity repeated across
    // items is counted once here.
    std::set<QString> wanted;
    for (const Section& section : sections) {
        for (const Item& item : section.items) wanted.insert(item.identity);
    }
    // erase returns the following iterator, so the loop only advances by hand on entries it keeps.
    for (auto it = live_.begin(); it != live_.end();) {
        if (wanted.count(it->first) > 0) {
            ++it;
            continue;
        }
        // A removed row stops reacting at once, not only when its cell is reused.
        it->second.cell->prepareForReuse();
        it->second.cell->hide();
        pool_[it->second.reuseIdentifier].push_back(it->second.cell);
        it = live_.erase(it);
    }

    // There is one inner list per section, even for a section with no items.
    std::vector<std::vector<Placed>> result;
    for (const Section& section : sections) {
        auto& placed = result.emplace_back();
        for (const Item& item : section.items) {
            // With a duplicated identity, the later item finds the entry that the earlier one just
            // wrote and gets the same cell.
            auto found = live_.find(item.identity);
            if (found != live_.end() && found->second.reuseIdentifier == item.reuseIdentifier) {
                Live& live = found->second;
                // An empty contentKey means the cell is always reconfigured. A non-empty key skips
                // configure when it equals the key stored at the last configure: "v2" followed by
                // "v2" leaves the cell untouched.
                if (item.contentKey.isEmpty() || item.contentKey != live.contentKey) {
                    live.cell->prepareForReuse();
                    if (item.configure) item.configure(*live.cell);
                    live.contentKey = item.contentKey;
                }
                // inserted is false because the cell was already showing this identity.
                placed.push_back({live.cell, false});
                continue;
            }
            if (found != live_.end()) {
                // Same identity, other kind of cell: treat as removed and inserted.
                found->second.cell->prepareForReuse();
                found->second.cell->hide();
                pool_[found->second.reuseIdentifier].push_back(found->second.cell);
                live_.erase(found);
            }
            // Pooled cells of the item's kind come first, the last one pooled being taken first.
            // Otherwise makeCell is used, or a plain Cell parented to host_. created runs only in
            // these two new-cell branches.
            Cell* cell = nullptr;
            auto& pooled = pool_[item.reuseIdentifier];
            if (!pooled.empty()) {
                cell = pooled.back();
                pooled.pop_back();
            } else if (item.makeCell) {
                cell = item.makeCell();
                cell->setParent(host_);
                if (created) created(cell);
            } else {
                cell = new Cell(host_);
                if (created) created(cell);
            }
            // A fresh cell gets the same reset that a pooled cell had when it entered the pool.
            cell->prepareForReuse();
            if (item.configure) item.configure(*cell);
            cell->show();
            // Overwrites any entry for this identity and records the content key that configure
            // saw.
            live_[item.identity] = {cell, item.reuseIdentifier, item.contentKey};
            placed.push_back({cell, true});
        }
    }
    return result;
}

// Returns nullptr for an identity that the latest apply did not place, including one whose cell is
// now in the pool.
Cell* CellStore::cellFor(const QString& identity) const {
    const auto found = live_.find(identity);
    return found == live_.end() ? nullptr : found->second.cell;
}

}  // namespace kit::ui::detail
