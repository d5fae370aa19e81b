/*
 * Builds the map search panel: a rounded plate holding a text field with a clear button, above a
 * scrolling list of result rows, all driven by a store. Typed text goes to the store. The store's
 * search text comes back to the field and restarts a debounce, which sends the debounced query
 * event. The store's coordinate and results are rebuilt as rows. Keys pressed in the field move a
 * highlight over the rows, pick the highlighted row or cancel, and focus in the field shows or
 * hides the clear button. appear() tells the store the panel is shown and focuses the field.
 */
#include "lumora/Scenes/Location/Map/MapSearch/MapSearch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Models/Location.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchItem.h"
#include "rx/MainScheduler.h"

namespace {

using Feature = MapSearchFeature;
using State = Feature::State;

constexpr int kMargin = 16;
constexpr int kPanelPadding = 8;
constexpr int kSearchRowHeight = 44;
constexpr int kClearButtonTrailingPadding = 8;

QString text(std::string_view key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// A rounded plate that keeps every click inside it: only clicks beside it dismiss the search.
class Plate : public QWidget {
public:
    Plate(std::string color, double radius, QWidget* parent)
        : QWidget(parent), color_(std::move(color)), radius_(radius) {}

    // Called on each press that lands on the plate itself, after the press is accepted.
    std::function<void()> onPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto shape =
            kit::ui::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
        painter.fillPath(shape, kit::ui::namedColor(color_));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press keeps it from propagating to the parent widgets.
        event->accept();
        if (onPress) onPress();
    }
    // The release is accepted too, so neither half of a click passes through.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::string color_;
    double radius_;
};

// As tall as its rows, so the panel follows its content until the window runs out of room.
class RowsArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // The area watches its rows so that it can follow their layout changes in eventFilter.
    void setRows(QWidget* rows) {
        setWidget(rows);
        rows->installEventFilter(this);
    }

    // Asks for the rows' full height; the layout that holds the area caps it at the room
    // available.
    QSize sizeHint() const override {
        const QWidget* content = widget();
        return content ? content->sizeHint() : QSize();
    }
    // A zero minimum lets the layout shrink the area below its rows, and scrolling takes over from
    // there.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The rows' size changed, and with it this area's.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        // Every event is passed on; the filter only watches.
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

// The debounce runs on the given scheduler, or on the main one when none is passed, and sends the
// debounced query event to the store.
MapSearch::MapSearch(std::shared_ptr<Store> store, double cornerRadius,
                     rx::SchedulerPtr debounceScheduler, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      cornerRadius_(cornerRadius),
      debounce_(debounceScheduler ? std::move(debounceScheduler) : rx::mainScheduler(),
                [store = store_.get()] {
                    store->send(Feature::View{Feature::SearchQueryChangeDebounced{}});
                }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    // The panel's radius is the row's radius plus the padding, so the inner and outer curves stay
    // concentric. Example: a corner radius of 10 gives the panel 18.
    auto* panel = new Plate("systemBackground", cornerRadius_ + kPanelPadding, this);
    panel_ = panel;
    // The width expands up to kMaximumWidth; the height follows the content.
    panel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel_->setMaximumWidth(kMaximumWidth);
    auto* stack = new QVBoxLayout(panel_);
    stack->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    stack->setSpacing(kPanelPadding);

    auto* searchRow = new Plate("systemGray6", cornerRadius_, panel_);
    searchRow_ = searchRow;
    searchRow_->setFixedHeight(kSearchRowHeight);
    auto* fieldRow = new QHBoxLayout(searchRow_);
    // 12 points before the text, and kClearButtonTrailingPadding after the clear button.
    fieldRow->setContentsMargins(12, 0, kClearButtonTrailingPadding, 0);
    fieldRow->setSpacing(6);
    textField_ = new QLineEdit(searchRow_);
    textField_->setPlaceholderText(text("FIND_PLACE_OR_ENTER_COORDINATES"));
    textField_->setFrame(false);
    textField_->setFont(kit::ui::systemFont(17));
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Places and coordinates are typed as they are: no capitals, corrections or predictions.
    textField_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                                    Qt::ImhPreferLatin);
    // The filter drives the focus and key handling in eventFilter.
    textField_->installEventFilter(this);
    fieldRow->addWidget(textField_, 1);
    clearButton_ = new kit::ui::Button("multiply.circle.fill", QString(), searchRow_);
    clearButton_->setTintColor(kit::ui::namedColor("systemGray3"));
    // Clicking it must leave the keyboard in the field, or the field would stop editing first.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    // Hidden until the field gains focus, when setEditing shows it.
    clearButton_->setVisible(false);
    fieldRow->addWidget(clearButton_);
    // A press anywhere on the row, including the space beside the field, focuses the field.
    searchRow->onPress = [this] { textField_->setFocus(Qt::MouseFocusReason); };
    stack->addWidget(searchRow_);

    auto* list = new RowsArea(panel_);
    list_ = list;
    list_->setFrameShape(QFrame::NoFrame);
    // The rows widget takes the viewport's width, and with the horizontal bar off the rows never
    // scroll sideways.
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The stretch stays last: each row is inserted before it, at an index equal to the current row
    // count.
    rowsLayout_->addStretch(1);
    list->setRows(rows);
    list_->viewport()->setAutoFillBackground(false);
    // Hidden while there are no rows; showRows decides its visibility.
    list_->setVisible(false);
    stack->addWidget(list_, 1);

    // Phone width at most: the panel takes the width up to its maximum, centred.
    auto* row = new QHBoxLayout;
    // The zero-factor stretches take only the space the panel leaves beyond its maximum width,
    // split evenly on both sides, so the panel stays centred.
    row->addStretch(0);
    row->addWidget(panel_, 1, Qt::AlignTop);
    row->addStretch(0);
    column->addLayout(row, 1);
    // Bound after every widget exists, since the subscriptions write into the field and the rows.
    bind();
}

MapSearch::~MapSearch() = default;

// Focusing the field shows the clear button, through the filter's FocusIn case.
void MapSearch::appear() {
    store_->send(Feature::View{Feature::OnAppear{}});
    textField_->setFocus(Qt::OtherFocusReason);
}

void MapSearch::setOnCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
}

// None while there are no rows, so Return then does nothing. With rows, the value is always in
// range, because showRows resets it to 0 and moveHighlight clamps it.
std::optional<std::size_t> MapSearch::highlightedRow() const {
    if (items_.empty()) return std::nullopt;
    return highlighted_;
}

void MapSearch::bind() {
    Store* store = store_.get();

    // Every change of the field's text, typed or set, unless it only shows the state's text.
    QObject::connect(textField_, &QLineEdit::textChanged, this, [store](const QString& changed) {
        std::string text = changed.toStdString();
        // When the store sets the field, the text equals the state's text and nothing is sent
        // back; this check breaks the loop.
        if (text != store->state().searchText)
            store->send(Feature::SearchQueryChanged{std::move(text)});
    });
    // The clear button only tells the store; the field empties when the new search text arrives.
    QObject::connect(clearButton_, &QAbstractButton::clicked, this,
                     [store] { store->send(Feature::View{Feature::CleanUpSearchText{}}); });

    store->observe(&State::searchText)
        .subscribe([this](const std::string& searchText) {
            // setText is skipped when the field already shows this text, so typing never has its
            // text reset from the store.
            const QString shown = QString::fromStdString(searchText);
            if (textField_->text() != shown) textField_->setText(shown);
            // Every change restarts the pause; only the last one reaches the feature.
            debounce_.textChanged();
        })
        .disposed(bag_);
    // Each delivery of the coordinate and results rebuilds the whole list.
    store->observe([](const State& state) {
             return Rows{state.rawCoordinate, state.results};
         })
        .subscribe([this](const Rows& rows) { showRows(rows); })
        .disposed(bag_);
}

void MapSearch::showRows(const Rows& rows) {
    // A row may be the one whose click led here: it goes once its event has returned.
    for (auto* item : items_) {
        // Hidden at once, so the old row leaves the screen before its deferred deletion.
        item->hide();
        rowsLayout_->removeWidget(item);
        item->deleteLater();
    }
    items_.clear();

    Store* store = store_.get();
    QWidget* content = list_->widget();
    // Each new row goes at index items_.size(), just above the trailing stretch.
    auto add = [&](MapSearchItem* item) {
        rowsLayout_->insertWidget(static_cast<int>(items_.size()), item);
        // Shown now, not at the layout's queued show, so the sizes below already count it.
        item->show();
        items_.push_back(item);
    };
    // The coordinate row, when there is one, comes first, so row 0 and the initial highlight land
    // on it.
    if (rows.coordinate) {
        const auto coordinate = *rows.coordinate;
        auto* item = new MapSearchItem(
            QString::fromStdString(Location::fromCoordinate(coordinate).coordinateText()),
            text("SHOW_COORDINATE_ON_MAP"), content);
        // Each row's tap logs the click to analytics, then sends the choice to the store.
        item->setOnTap([store, coordinate] {
            Analytics::log(LocationEvent::searchCoordinateClicked());
            store->send(Feature::View{Feature::CoordinateTapped{coordinate}});
        });
        add(item);
    }
    for (const auto& completion : rows.results) {
        auto* item = new MapSearchItem(QString::fromStdString(completion.title),
                                       QString::fromStdString(completion.subtitle), content);
        item->setOnTap([store, completion] {
            Analytics::log(LocationEvent::searchResultClicked());
            store->send(Feature::View{Feature::SearchResultTapped{completion}});
        });
        add(item);
    }
    // The list is shown only when at least one row exists.
    list_->setVisible(!items_.empty());
    // A new list starts scrolled to the top with its first row highlighted. With no rows,
    // setHighlight(0) only stores 0.
    list_->verticalScrollBar()->setValue(0);
    setHighlight(0);
    // The panel follows its rows, and the view the panel.
    content->updateGeometry();
    list_->updateGeometry();
    panel_->updateGeometry();
    // Each level's updateGeometry lets the enclosing layout read the new size hints in turn: rows,
    // area, panel, view.
    updateGeometry();
}

void MapSearch::setEditing(bool editing) {
    // A repeated focus event of the same kind changes nothing.
    if (isEditing_ == editing) return;
    isEditing_ = editing;
    clearButton_->setVisible(editing);
}

void MapSearch::setHighlight(std::size_t row) {
    highlighted_ = row;
    // An out-of-range row, such as 0 with no rows, leaves every row unhighlighted.
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->setHighlighted(i == row);
    // With zero margins, the list scrolls just far enough to show the row.
    if (row < items_.size()) list_->ensureWidgetVisible(items_[row], 0, 0);
}

void MapSearch::moveHighlight(int step) {
    // Example: with 3 rows, a step of +1 at row 2 stays at 2, and a step of -1 at row 0 stays at
    // 0; the highlight never wraps.
    if (items_.empty()) return;
    const auto last = static_cast<int>(items_.size()) - 1;
    setHighlight(
        static_cast<std::size_t>(std::clamp(static_cast<int>(highlighted_) + step, 0, last)));
}

bool MapSearch::eventFilter(QObject* watched, QEvent* event) {
    // Events of other objects go to the base filter untouched.
    if (watched != textField_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        // Focus events are only observed, not consumed, so the field still handles them.
        case QEvent::FocusIn:
            setEditing(true);
            break;
        case QEvent::FocusOut:
            setEditing(false);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
                case Qt::Key_Escape:
                    // Escape is consumed whether or not a cancel action is set.
                    if (onCancel_) onCancel_();
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Return taps the highlighted row as a click would. The key is consumed even
                    // when there are no rows.
                    if (const auto row = highlightedRow()) items_[*row]->tap();
                    return true;
                case Qt::Key_Up:
                    // Up and Down move the highlight and are not passed on to the field.
                    moveHighlight(-1);
                    return true;
                case Qt::Key_Down:
                    moveHighlight(1);
                    return true;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    // All other events, typing included, reach the field.
    return QWidget::eventFilter(watched, event);
}
