/*
 * Builds the editor screen's widgets and ties them to the store. At the top is one slot that holds
 * either the photo stack or an activity indicator. Below it is a scope picker with one page of
 * action buttons for each scope, and a batch progress overlay lies on top. The constructor lays
 * out every widget first and then calls bind(), because the subscriptions made there touch all of
 * them. In bind(), widget events become actions sent to the store, and observing state fields
 * drives what is visible, which buttons are enabled, the picker and the date. The subscriptions
 * live in bag_.
 */
#include "lumora/Scenes/Editor/EditorScreen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Colors.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Editor/EditorEvent.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/BatchProgressView.h"
#include "lumora/Views/SelectPhotoStack.h"

namespace {

// The actions block is never wider than this, however wide the window is.
constexpr int kActionsMaximumWidth = 520;

using Feature = EditorFeature;
using State = Feature::State;

QString text(std::string_view key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// duration_cast truncates to whole milliseconds, so sub-millisecond precision is lost, for example
// 1500.7 ms after the epoch becomes 1500 ms.
QDateTime toDateTime(Feature::Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// The inverse of toDateTime, so a date that went through the picker has whole milliseconds.
Feature::Date toDate(const QDateTime& dateTime) {
    return Feature::Date(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

// The parent takes ownership of the button.
ActionButton* actionButton(std::string_view key, std::string symbol, const QColor& color,
                           QWidget* parent) {
    auto* button =
        new ActionButton(text(key), std::move(symbol), color,
                         kit::ui::systemFont(16, kit::ui::FontWeight::semibold), {}, parent);
    return button;
}

// This is the position of the scope in allEditScopes, used for both the picker and the pages. A
// scope that is not in the list falls back to 0.
int indexOf(EditScope scope) {
    const auto& scopes = allEditScopes();
    for (std::size_t i = 0; i < scopes.size(); ++i)
        if (scopes[i] == scope) return static_cast<int>(i);
    return 0;
}

}  // namespace

EditorScreen::EditorScreen(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretches are 1 above the slot and 2 below it, so free height is split 1:2 and the slot
    // sits in the upper third.
    column->addStretch(1);

    // The stack and the indicator share one slot; only one of them shows at a time.
    photoStack_ = new SelectPhotoStack(this);
    progress_ = new kit::ui::ActivityIndicator(kit::ui::ActivityIndicator::Style::medium, this);
    progress_->setColor(kit::ui::namedColor("AccentColor"));
    progress_->setFixedSize(progress_->sizeHint() * 3);
    progress_->setHidesWhenStopped(true);
    auto* slot = new QWidget(this);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(photoStack_, 0, Qt::AlignCenter);
    slotLayout->addWidget(progress_, 0, Qt::AlignCenter);
    // Holds the slot at the stack's height even while the stack is hidden during processing, so
    // the actions below do not move.
    slot->setMinimumHeight(photoStack_->sizeHint().height());
    column->addWidget(slot, 0, Qt::AlignHCenter);

    column->addStretch(2);
    // Phone width at most: on a wide window the actions stay a readable column in the middle.
    QWidget* actions = makeActionsBlock();
    actions->setMaximumWidth(kActionsMaximumWidth);
    auto* row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(actions, 1);
    row->addStretch(0);
    column->addLayout(row);
    // This is not placed in any layout; as a direct child of the screen it overlays the rest, and
    // bind() raises it when a batch appears.
    batchProgress_ = new BatchProgressView(this);
    // Must come last: the observers use every widget, and a subscription receives its first value
    // at once, as the editScope observer's first flag shows.
    bind();
}

EditorScreen::~EditorScreen() = default;

QWidget* EditorScreen::makeActionsBlock() {
    auto* block = new QWidget(this);
    // 200 high, top-aligned, 16 at the sides and 60 below.
    auto* padding = new QVBoxLayout(block);
    // These margins give 16 at the sides and 60 below.
    padding->setContentsMargins(16, 0, 16, 60);
    auto* content = new QWidget(block);
    // At least 200 high; the two location buttons need a little more, and get it.
    content->setMinimumHeight(200);
    padding->addWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->setAlignment(Qt::AlignTop);

    auto* header = new QLabel(text("ADJUST"), content);
    header->setFont(kit::ui::systemFont(18, kit::ui::FontWeight::semibold));
    header->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    stack->addWidget(header);

    QStringList titles;
    // Picker titles follow the order of allEditScopes, so picker index i maps to scopes[i] in
    // bind().
    for (EditScope scope : allEditScopes()) titles << QString::fromStdString(editScopeTitle(scope));
    scopePicker_ = new kit::ui::SegmentedControl(titles, content);
    // A label for assistive tools only; the control shows no label.
    scopePicker_->setAccessibleName(QStringLiteral("EditScope"));
    stack->addWidget(scopePicker_);
    stack->addSpacing(10);

    scopePages_ = new QStackedWidget(content);
    auto* locationPage = new QWidget(scopePages_);
    auto* locationStack = new QVBoxLayout(locationPage);
    locationStack->setContentsMargins(0, 0, 0, 0);
    locationStack->setSpacing(10);
    editLocation_ = actionButton("EDIT_LOCATION", "mappin.and.ellipse",
                                 kit::ui::namedColor("AccentColor"), locationPage);
    duplicate_ = actionButton("DUPLICATE_WITHOUT_LOCATION", "location.slash.circle",
                              kit::ui::namedColor("systemRed"), locationPage);
    locationStack->addWidget(editLocation_);
    locationStack->addWidget(duplicate_);
    locationStack->addStretch(1);

    auto* datePage = new QWidget(scopePages_);
    auto* dateStack = new QVBoxLayout(datePage);
    dateStack->setContentsMargins(0, 0, 0, 0);
    dateStack->setSpacing(10);
    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new QLabel(text("SELECT_DATE"), datePage);
    pickerLabel->setFont(kit::ui::systemFont(16));
    datePicker_ = new kit::ui::CompactDatePicker(datePage);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    pickerRow->addWidget(datePicker_);
    dateStack->addLayout(pickerRow);
    dateStack->addSpacing(10);
    changeDate_ =
        actionButton("CHANGE_DATE", "calendar", kit::ui::namedColor("AccentColor"), datePage);
    dateStack->addWidget(changeDate_);
    dateStack->addStretch(1);

    // The pages are added location then date; indexOf uses one index for the picker and the pages,
    // so this order must match allEditScopes.
    scopePages_->addWidget(locationPage);
    scopePages_->addWidget(datePage);
    stack->addWidget(scopePages_, 1);
    return block;
}

void EditorScreen::bind() {
    Store* store = store_.get();

    // Each handler reads the store's state when it is clicked, so it sends the selection as it is
    // at that moment.
    photoStack_->setOnTap([store] {
        Analytics::log(EditorEvent::toPhotoLibraryClicked());
        store->send(Feature::View{Feature::GoToPhotoLibrary{store->state().assets}});
    });
    editLocation_->setAction([this, store] {
        sendEdit(EditType::update(EditScope::location),
                 Feature::GoToSetLocation{store->state().images, store->state().assets});
    });
    duplicate_->setAction(
        [this] { sendEdit(EditType::deleteLocation(), Feature::DuplicateWithoutLocation{}); });
    changeDate_->setAction([this, store] {
        sendEdit(EditType::update(EditScope::date),
                 Feature::ChangeDate{store->state().selectedDate});
    });

    // An index outside the scope list, such as -1, is dropped rather than sent.
    QObject::connect(scopePicker_, &kit::ui::SegmentedControl::selectedIndexChanged, this,
                     [store](int index) {
                         const auto& scopes = allEditScopes();
                         if (index < 0 || index >= static_cast<int>(scopes.size())) return;
                         store->send(store::binding(&State::editScope, scopes[index]));
                     });
    QObject::connect(datePicker_, &kit::ui::CompactDatePicker::dateTimeChanged, this,
                     [store](const QDateTime& dateTime) {
                         store->send(store::binding(&State::selectedDate, toDate(dateTime)));
                     });

    store->observe(&State::images)
        .subscribe([this](const Feature::Images& images) { photoStack_->setImages(images); })
        .disposed(bag_);
    // Hides the stack and disables all three buttons while processing, so a second edit cannot
    // start.
    store->observe(&State::isProcessing)
        .subscribe([this](bool processing) {
            photoStack_->setVisible(!processing);
            // A batch shows its own progress over the screen instead.
            if (processing && !store_->state().batch)
                progress_->startAnimating();
            else
                progress_->stopAnimating();
            for (auto* button : {editLocation_, duplicate_, changeDate_})
                button->setEnabled(!processing);
        })
        .disposed(bag_);
    batchProgress_->setOnCancel([store] { store->send(Feature::View{Feature::CancelBatch{}}); });
    store->observe(&State::batch)
        .subscribe([this](const std::optional<BatchProgress>& batch) {
            // A nullopt batch only hides the overlay; its last progress is kept.
            if (batch) {
                batchProgress_->setProgress(*batch);
                progress_->stopAnimating();
            }
            batchProgress_->setVisible(batch.has_value());
            if (batch) batchProgress_->raise();
        })
        .disposed(bag_);
    store->observe(&State::isStoppingBatch)
        .subscribe([this](bool stopping) { batchProgress_->setStopping(stopping); })
        .disposed(bag_);
    store->observe(&State::selectedDate)
        .subscribe([this](Feature::Date date) { datePicker_->setDateTime(toDateTime(date)); })
        .disposed(bag_);
    // Lets the page show the first scope without a fade. The flag sits in a shared_ptr so that
    // copies of the lambda share one flag.
    auto first = std::make_shared<bool>(true);
    store->observe(&State::editScope)
        .subscribe([this, first](EditScope scope) {
            scopePicker_->setSelectedIndex(indexOf(scope));
            scopePages_->setCurrentIndex(indexOf(scope));
            // Only the first value returns here; exchange gives true once, then false.
            if (std::exchange(*first, false)) return;
            // The new scope's actions fade in.
            QWidget* page = scopePages_->currentWidget();
            // The page becomes fully transparent and animates back to opaque over 0.3 seconds.
            kit::ui::setAlpha(page, 0);
            kit::ui::animate(0.3, [page] { kit::ui::setAlpha(page, 1); });
        })
        .disposed(bag_);
}

void EditorScreen::sendEdit(EditType edit, EditorFeature::View action) {
    // Logs the edit with the number of selected assets before sending, so the count is the
    // selection at the moment of the click.
    Analytics::log(
        EditorEvent::actionClicked(edit, static_cast<std::int64_t>(store_->state().assets.size())));
    store_->send(std::move(action));
}

void EditorScreen::appear() {
    // The store gets OnAppear before the shown event is logged.
    store_->send(Feature::View{Feature::OnAppear{}});
    Analytics::log(EditorEvent::shown());
}

QWidget* EditorScreen::currentScopePage() const {
    return scopePages_->currentWidget();
}
