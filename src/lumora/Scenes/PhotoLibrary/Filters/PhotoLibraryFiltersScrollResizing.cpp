/*
 * Connects the filter bar to the grid. The bar's height follows the grid's vertical offset through
 * a HeightConstraint, and a compact tap scrolls the grid to the top, animated by a ScrollAnimation
 * child of the area on the animation scheduler. The scroll bar's value is first turned into phone
 * terms, where the top of the content sits at minus the top inset, and then the height formula
 * applies. The stream subscriptions and the scroll connection made by bindFilters end with the one
 * disposable it returns.
 */
#include "lumora/Scenes/PhotoLibrary/Filters/PhotoLibraryFiltersScrollResizing.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/ui/Animation.h"
#include "lumora/Scenes/PhotoLibrary/Filters/FiltersViewHosting.h"
#include "rx/CompositeDisposable.h"

namespace {

constexpr double kScrollDuration = 0.3;
// About one frame at 60 Hz between animation steps.
constexpr auto kScrollFrame = std::chrono::microseconds(16667);
// Object name that lets scrollToTop find an area's running animation among its direct children.
const char* const kScrollAnimationName = "lumoraScrollToTop";

// The scroll to the top in flight for one scroll area; a new one replaces it, and it ends with
// the scroll area.
class ScrollAnimation : public QObject {
public:
    // Parented to the scroll area, so Qt deletes the animation together with the area.
    explicit ScrollAnimation(QAbstractScrollArea* area) : QObject(area), area_(area) {
        setObjectName(QLatin1String(kScrollAnimationName));
    }
    ~ScrollAnimation() override { frame_.dispose(); }

    void start(rx::SchedulerPtr scheduler) {
        // Cancels any pending frame, so a restart never leaves two step chains running.
        frame_.dispose();
        scheduler_ = std::move(scheduler);
        // Starts from wherever the bar is now, so a restart mid-flight continues from the current
        // position.
        from_ = area_->verticalScrollBar()->value();
        startTime_ = scheduler_->now();
        step();
    }

private:
    // Places the bar by elapsed time rather than by frame count, so late frames skip ahead instead
    // of slowing the animation. t is elapsed seconds over 0.3 and is clamped to 1 for the easing;
    // after 0.15 s, t = 0.5.
    void step() {
        QScrollBar* bar = area_->verticalScrollBar();
        const double t =
            std::chrono::duration<double>(scheduler_->now() - startTime_).count() / kScrollDuration;
        const double p = kit::ui::easeInOutProgress(std::min(t, 1.0));
        // Reads the minimum on each step, so a range change during the animation still ends at the
        // top.
        const int target = bar->minimum();
        bar->setValue(static_cast<int>(std::lround(from_ + (target - from_) * p)));
        // At t ≥ 1 the final value is already set, so no further frame is scheduled.
        if (t >= 1) return;
        // The guard skips the step if the animation was deleted before its frame fires.
        QPointer<ScrollAnimation> self(this);
        frame_ = scheduler_->scheduleAfter(kScrollFrame, [self] {
            if (self) self->step();
        });
    }

    QAbstractScrollArea* area_;
    rx::SchedulerPtr scheduler_;
    rx::Scheduler::Clock::time_point startTime_;
    int from_ = 0;
    rx::Disposable frame_;
};

}  // namespace

HeightConstraint::HeightConstraint(QWidget* view) {
    QPointer<QWidget> target(view);
    apply_ = [target](double constant) {
        if (target) target->setFixedHeight(static_cast<int>(std::lround(constant)));
    };
}

HeightConstraint::HeightConstraint(std::function<void(double)> apply) : apply_(std::move(apply)) {}

void HeightConstraint::setConstant(double constant) {
    constant_ = constant;
    if (apply_) apply_(constant);
}

double PhotoLibraryFiltersScrollResizing::filtersHeight(double contentOffsetY,
                                                        double adjustedInsetTop) {
    // The offset is value − inset, so the result reduces to max(20, 64 − value). Example: at the
    // top the height is 64; scrolled 30 points it is 34; from 44 points on it stays at 20.
    return std::max(kMinimumFiltersHeight,
                    FiltersViewHosting::kFullHeight - contentOffsetY - adjustedInsetTop);
}

double PhotoLibraryFiltersScrollResizing::adjustedInsetTop(const QAbstractScrollArea& scrollArea) {
    // The viewport margins' top; their getter is not public.
    return scrollArea.viewport()->geometry().top() - scrollArea.contentsRect().top();
}

double PhotoLibraryFiltersScrollResizing::contentOffsetY(const QAbstractScrollArea& scrollArea) {
    return scrollArea.verticalScrollBar()->value() - adjustedInsetTop(scrollArea);
}

void PhotoLibraryFiltersScrollResizing::scrollToTop(QAbstractScrollArea* scrollArea,
                                                    bool animated) {
    if (!scrollArea) return;
    // Looks for an animation already running on this area, so it is reused or deleted rather than
    // duplicated.
    auto* running = dynamic_cast<ScrollAnimation*>(scrollArea->findChild<QObject*>(
        QLatin1String(kScrollAnimationName), Qt::FindDirectChildrenOnly));
    const rx::SchedulerPtr scheduler = kit::ui::animationScheduler();
    // Without animation, or without a scheduler, any running animation is deleted first, so its
    // next frame can't move the bar after the jump.
    if (!animated || !scheduler) {
        delete running;
        scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->minimum());
        return;
    }
    // Reuses the running animation; start restarts it from the current value.
    if (!running) running = new ScrollAnimation(scrollArea);
    running->start(scheduler);
}

rx::Disposable PhotoLibraryFiltersScrollResizing::bindFilters(
    rx::Observable<std::optional<std::string>> selectedAlbumName,
    rx::Observable<AssetFilter> selectedFilter, std::function<void(AssetFilter)> setFilter,
    std::function<void()> onSelectedAlbumTap) {
    QPointer<FiltersViewHosting> bar(filtersView());
    QPointer<QAbstractScrollArea> grid(collectionView());
    rx::CompositeDisposable bindings;
    // If either view is gone, nothing is bound and the empty composite's disposable is returned.
    if (!bar || !grid) return bindings.asDisposable();

    bar->setSetFilter(std::move(setFilter));
    bar->setOnSelectedAlbumTap(std::move(onSelectedAlbumTap));
    // The grid is held by a QPointer, so a tap after the grid is destroyed passes null and
    // scrollToTop returns.
    bar->setOnCompactTap([grid] { scrollToTop(grid, true); });

    bindings.add(selectedAlbumName.subscribe([bar](const std::optional<std::string>& name) {
        if (bar) bar->setSelectedAlbum(name);
    }));
    bindings.add(selectedFilter.subscribe([bar](const AssetFilter& filter) {
        if (bar) bar->setSelectedFilter(filter);
    }));

    // The screen owns both the constraint and the grid, and the connection ends with the grid.
    auto resize = [this, grid] {
        if (!grid) return;
        filtersViewHeightConstraint().setConstant(
            filtersHeight(contentOffsetY(*grid), adjustedInsetTop(*grid)));
    };
    // Applies the height once for the current offset, since valueChanged fires only on later
    // scrolling.
    resize();
    const QMetaObject::Connection scrolling = QObject::connect(
        grid->verticalScrollBar(), &QScrollBar::valueChanged, grid, [resize](int) { resize(); });
    // Disposing disconnects explicitly, for a grid that outlives the binding.
    bindings.add(rx::Disposable([scrolling] { QObject::disconnect(scrolling); }));
    return bindings.asDisposable();
}
