// The confirmation after an edit: names what was done, plays the check mark, closes itself after
// 2.5 s and then calls the opener back, and may ask for a rating. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "kit/ui/ViewController.h"
#include "rx/DisposeBag.h"

class AppStoreReview;
class FinishViewModel;
class QLabel;

namespace kit::ui {
class AnimationView;
}

class FinishController : public kit::ui::ViewController {
public:
    static constexpr int kDismissDelayMs = 2500;

    std::shared_ptr<FinishViewModel> viewModel;
    // Absent: no rating step.
    std::shared_ptr<AppStoreReview> storeReview;

    kit::ui::AnimationView* animationView() const;
    QLabel* infoTextLabel() const;

    // The counts after which a finished edit asks for a rating: 0, 3, 7 and every tenth.
    static bool shouldRequestReview(std::int64_t storedCount);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    void loadView() override;

private:
    void finish();

    QPointer<kit::ui::AnimationView> animationView_;
    QPointer<QLabel> infoTextLabel_;
    bool animationStarted_ = false;
    rx::DisposeBag bag_;
};
