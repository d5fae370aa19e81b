// The editor's screen: the photo stack (or a progress indicator while an edit runs), the scope
// picker and that scope's actions, drawn from the feature's store; a batch edit's progress and
// Cancel cover it while one runs. Main thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "lumora/Scenes/Editor/EditorFeature.h"
#include "rx/DisposeBag.h"
#include "store/Store.h"

class ActionButton;
class BatchProgressView;
class QLabel;
class QStackedWidget;
class SelectPhotoStack;

namespace kit::ui {
class ActivityIndicator;
class CompactDatePicker;
class SegmentedControl;
}  // namespace kit::ui

// Every control reports its analytics event before it sends its view action.
class EditorScreen : public QWidget {
public:
    using Store = store::Store<EditorFeature::State, EditorFeature::Action>;

    explicit EditorScreen(std::shared_ptr<Store> store, QWidget* parent = nullptr);
    ~EditorScreen() override;

    // Sends onAppear, then reports the screen as shown.
    void appear();

    const std::shared_ptr<Store>& store() const { return store_; }

    SelectPhotoStack* selectPhotoStack() const { return photoStack_; }
    kit::ui::ActivityIndicator* progressIndicator() const { return progress_; }
    kit::ui::SegmentedControl* scopePicker() const { return scopePicker_; }
    kit::ui::CompactDatePicker* datePicker() const { return datePicker_; }
    ActionButton* editLocationButton() const { return editLocation_; }
    ActionButton* duplicateButton() const { return duplicate_; }
    ActionButton* changeDateButton() const { return changeDate_; }
    // Shown while a batch edit runs.
    BatchProgressView* batchProgressView() const { return batchProgress_; }
    // The page of actions for the scope now shown.
    QWidget* currentScopePage() const;

private:
    QWidget* makeActionsBlock();
    void bind();
    void sendEdit(EditType edit, EditorFeature::View action);

    std::shared_ptr<Store> store_;
    SelectPhotoStack* photoStack_ = nullptr;
    kit::ui::ActivityIndicator* progress_ = nullptr;
    kit::ui::SegmentedControl* scopePicker_ = nullptr;
    kit::ui::CompactDatePicker* datePicker_ = nullptr;
    QStackedWidget* scopePages_ = nullptr;
    ActionButton* editLocation_ = nullptr;
    ActionButton* duplicate_ = nullptr;
    ActionButton* changeDate_ = nullptr;
    BatchProgressView* batchProgress_ = nullptr;
    rx::DisposeBag bag_;
};
