// A vertical table of cells grouped in sections with header and footer text, and the adapter
// that binds a stream of sections to it. Updates keep each identity's cell; inserted rows fade
// in and moved rows slide when animated (on the animation scheduler). Trailing swipe actions
// appear as a context menu and as buttons at the trailing edge while hovering a row.
// Main thread only.
#pragma once

#include <QMargins>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/SectionModel.h"
#include "rx/Disposable.h"
#include "rx/Observable.h"

class QLabel;
class QMenu;

namespace kit::ui {

namespace detail {
class CellStore;
}

class TableView : public QScrollArea {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setSections(std::vector<Section> sections, bool animated = false);
    const std::vector<Section>& sections() const { return sections_; }

    // Space around the rows inside the scrolled content: the first row starts below `top` and
    // the content ends `bottom` below the last. The sides are ignored.
    void setContentInsets(const QMargins& insets);
    QMargins contentInsets() const { return insets_; }

    // A tap on a cell (press and release inside it).
    std::function<void(const IndexPath&, const Item&)> onSelected;

    Cell* cellFor(const QString& identity) const;
    std::optional<IndexPath> indexPathFor(const QString& identity) const;
    // Shown header and footer labels of a section, or null.
    QLabel* headerLabel(int section) const;
    QLabel* footerLabel(int section) const;
    // The row's swipe actions as a menu (owned by the caller); null without actions.
    std::unique_ptr<QMenu> trailingActionsMenu(const QString& identity);
    // The hover buttons of the row under the pointer (tests show them with showTrailingActions).
    void showTrailingActions(const QString& identity);
    QWidget* trailingActionsView() const { return actionsBar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        Cell* cell;
        IndexPath path;
    };
    struct Decoration {
        QLabel* header = nullptr;
        QLabel* footer = nullptr;
    };
    void relayout(bool animated, const std::vector<Cell*>& inserted);
    const Item* itemFor(const Cell* cell, IndexPath* path = nullptr) const;
    QLabel* label(QLabel* existing, const std::optional<QString>& text, bool header);

    QWidget* content_;
    std::unique_ptr<detail::CellStore> store_;
    std::vector<Section> sections_;
    std::vector<std::vector<Cell*>> cells_;
    std::map<QString, Decoration> decorations_;
    QWidget* actionsBar_ = nullptr;
    Cell* pressed_ = nullptr;
    QMargins insets_;
};

// Applies every emission of `sections` to the table until destroyed.
class TableAdapter {
public:
    TableAdapter(TableView* table, rx::Observable<std::vector<Section>> sections,
                 bool animated = false);
    ~TableAdapter();
    TableAdapter(const TableAdapter&) = delete;
    TableAdapter& operator=(const TableAdapter&) = delete;

private:
    rx::Disposable subscription_;
};

}  // namespace kit::ui
