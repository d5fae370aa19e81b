/*
 * A two-state filter bar: a compact row with one button, and a full row with album and filter
 * chips. The bar's height against compactAppearanceHeight decides which row shows, and placeRows
 * slides and fades between them. The model drives the content: each change triggers refresh, which
 * rewrites both labels, enables the filter chip only while the model offers setFilter, and
 * rebuilds the check menu's options. Taps fetch the model's current action at each click, so the
 * view never keeps one.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>

#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/CheckMenu.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FilterBackground.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FilterLabel.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewObservableObject.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryEvent.h"

namespace {

// Gap between the two chips, and each chip's padding around its label.
constexpr int kRowSpacing = 10;
constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 5;

// A capsule with a label on it that acts as one button.
class FilterChip : public QAbstractButton {
public:
    // The chip takes the label as its own child. The background is created first, so the label
    // stacks above it.
    FilterChip(FilterLabel* label, QWidget* parent) : QAbstractButton(parent), label_(label) {
        background_ = new FilterBackground(-1, this);
        label_->setParent(this);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        const QSize text = label_->sizeHint();
        // Example: a 100×17 label gives a 124×27 chip.
        return {text.width() + 2 * kHorizontalPadding, text.height() + 2 * kVerticalPadding};
    }
    QSize minimumSizeHint() const override {
        const QSize text = label_->minimumSizeHint();
        return {text.width() + 2 * kHorizontalPadding, text.height() + 2 * kVerticalPadding};
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        background_->setGeometry(rect());
        // The label is inset only horizontally; it centres its text vertically on its own.
        label_->setGeometry(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0));
    }
    // Empty because the background and label children do all the drawing; QAbstractButton requires
    // a paintEvent.
    void paintEvent(QPaintEvent*) override {}

private:
    FilterBackground* background_;
    FilterLabel* label_;
};

QString albumText(const std::optional<std::string>& album) {
    // With no album selected, the format is filled with "-".
    return QString::fromStdString(kit::ui::localizedFormat("ALBUM", album ? *album : "-"));
}

QString filterText(const std::optional<AssetFilter>& filter) {
    return QString::fromStdString(
        kit::ui::localizedFormat("FILTER", filter ? assetFilterTitle(*filter) : "-"));
}

}  // namespace

FiltersView::FiltersView(std::shared_ptr<FiltersViewObservableObject> model,
                         double compactAppearanceHeight, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), compactAppearanceHeight_(compactAppearanceHeight) {
    compactRow_ = new QWidget(this);
    auto* compactLayout = new QHBoxLayout(compactRow_);
    compactLayout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the layout below puts it in compactRow_.
    compactButton_ =
        new kit::ui::Button({}, QString::fromStdString(kit::ui::localized("TO_FILTERS")));
    compactButton_->setFont(kit::ui::systemFont(13));
    compactLayout->addWidget(compactButton_, 0, Qt::AlignCenter);

    fullRow_ = new QWidget(this);
    auto* fullLayout = new QHBoxLayout(fullRow_);
    fullLayout->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    fullLayout->setSpacing(kRowSpacing);
    // Parentless here; the FilterChip made next takes it.
    albumLabel_ = new FilterLabel(albumText(std::nullopt), kit::ui::systemFont(14));
    albumButton_ = new FilterChip(albumLabel_, fullRow_);
    filterLabel_ = new FilterLabel(filterText(std::nullopt), kit::ui::systemFont(14));
    filterControl_ = new FilterChip(filterLabel_, fullRow_);
    // Stretches on both sides keep the two chips centred in the row.
    fullLayout->addStretch(1);
    fullLayout->addWidget(albumButton_, 0, Qt::AlignVCenter);
    fullLayout->addWidget(filterControl_, 0, Qt::AlignVCenter);
    fullLayout->addStretch(1);

    filterMenu_ = new kit::ui::CheckMenu(this);

    // The model outlives neither the view nor its actions' callers, but a copy of the action
    // is taken before calling it: the action may replace itself.
    QObject::connect(compactButton_, &QAbstractButton::clicked, this, [this] {
        if (auto action = model_->onCompactTap()) action();
    });
    QObject::connect(albumButton_, &QAbstractButton::clicked, this, [this] {
        if (auto action = model_->onSelectedAlbumTap()) action();
    });
    QObject::connect(filterControl_, &QAbstractButton::clicked, this, [this] { openFilterMenu(); });

    // Every model change refreshes the view while bag_ lives.
    model_->changes().subscribe([this](const rx::Unit&) { refresh(); }).disposed(bag_);
    refresh();
    // Rows are placed at once for the starting compact_ value; the first resize then picks the
    // real mode.
    placeRows(false);
}

FiltersView::~FiltersView() = default;

void FiltersView::refresh() {
    albumLabel_->setText(albumText(model_->selectedAlbum()));
    filterLabel_->setText(filterText(model_->selectedFilter()));
    // An empty setFilter means filtering is unavailable: the chip is disabled and dimmed, and the
    // menu gets no options.
    const bool canFilter = static_cast<bool>(model_->setFilter());
    filterControl_->setEnabled(canFilter);
    kit::ui::setAlpha(filterControl_, canFilter ? 1.0 : kInertOpacity);
    // The labels may have changed width, so the row's layout must recompute its chips.
    fullRow_->layout()->invalidate();

    std::vector<kit::ui::CheckMenu::Option> options;
    if (canFilter) {
        for (AssetFilter filter : allAssetFilters()) {
            kit::ui::CheckMenu::Option option;
            option.id = QString::fromStdString(assetFilterAnalyticsValue(filter));
            option.title = QString::fromStdString(assetFilterTitle(filter));
            option.selected = model_->selectedFilter() == filter;
            // Each option holds its own shared pointer to the model, not the view.
            option.action = [model = model_, filter] {
                Analytics::log(PhotoLibraryEvent::filterAssetGpsSelected(filter));
                // A copy: setting the filter may come back here and replace the action.
                if (auto setFilter = model->setFilter()) setFilter(filter);
            };
            options.push_back(std::move(option));
        }
    }
    filterMenu_->setOptions(std::move(options));
}

void FiltersView::openFilterMenu() {
    // Nothing opens while filtering is unavailable or the menu has no entries.
    if (!model_->setFilter() || filterMenu_->actions().isEmpty()) return;
    // The menu drops from the chip's bottom-left corner.
    filterMenu_->popup(filterControl_->mapToGlobal(QPoint(0, filterControl_->height())));
}

QSize FiltersView::sizeHint() const {
    // The width comes from the full row, and the height is fixed at 64.
    return {fullRow_->sizeHint().width(), 64};
}

QSize FiltersView::minimumSizeHint() const {
    // A zero minimum lets the bar shrink to any height, compact mode included.
    return {0, 0};
}

void FiltersView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Example: with compactAppearanceHeight 44, a 40-high bar is compact and a 44-high bar is
    // full.
    const bool compact = height() < compactAppearanceHeight_;
    if (compact != compact_) {
        compact_ = compact;
        placeRows(true);
    } else {
        // While a transition runs, a resize is placed animated as well, so the rows follow the
        // animation instead of jumping to their frames.
        placeRows(transitions_ > 0);
    }
}

void FiltersView::placeRows(bool animated) {
    // The compact button comes in from the top edge, the full row from the bottom edge, each
    // fading in; the one leaving goes back the way it came.
    const QRect shown = rect();
    // The hidden positions lie one full height above and below the visible rect.
    const QRect above = shown.translated(0, -height());
    const QRect below = shown.translated(0, height());
    // The mode is captured by value, so the animation uses the mode of this call even if compact_
    // changes first.
    const bool compact = compact_;
    auto apply = [this, compact, shown, above, below] {
        kit::ui::setFrame(compactRow_, compact ? shown : above);
        kit::ui::setAlpha(compactRow_, compact ? 1.0 : 0.0);
        kit::ui::setFrame(fullRow_, compact ? below : shown);
        kit::ui::setAlpha(fullRow_, compact ? 0.0 : 1.0);
    };
    if (!animated) {
        apply();
        return;
    }
    // transitions_ counts running animations; completion decrements it through a QPointer, so a
    // view destroyed meanwhile is not touched.
    ++transitions_;
    QPointer<FiltersView> self(this);
    kit::ui::animate(kTransitionDuration, apply, [self](bool) {
        if (self) --self->transitions_;
    });
}
