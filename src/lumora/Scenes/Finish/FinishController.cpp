/*
 * Builds the finish screen as a centred column holding a fixed-size animation view and a wrapping,
 * accent-coloured label. When the view loads, it logs the finished edit, fills the label from the
 * view model's text and schedules a dismissal after kDismissDelayMs on the main scheduler.
 * viewWillAppear starts the named animation only on its first call. Once the dismissal completes,
 * finish runs the opener's callback. Then, if a review helper was set, finish hands it
 * shouldRequestReview.
 */
#include "lumora/Scenes/Finish/FinishController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <chrono>

#include "kit/ui/AnimationView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/View.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Library/AppStoreReview.h"
#include "lumora/Scenes/Finish/FinishEvent.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"
#include "rx/MainScheduler.h"

kit::ui::AnimationView* FinishController::animationView() const {
    return animationView_;
}

QLabel* FinishController::infoTextLabel() const {
    return infoTextLabel_;
}

// True for 0, 3, 7 and any multiple of ten, so 10, 20 and 30 pass while 1, 4 and 15 do not. A
// negative multiple of ten such as -10 also passes, because its remainder is 0.
bool FinishController::shouldRequestReview(std::int64_t storedCount) {
    return storedCount == 0 || storedCount == 3 || storedCount == 7 || storedCount % 10 == 0;
}

void FinishController::loadView() {
    auto* view = new QWidget;
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("systemBackground"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    animationView_ = new kit::ui::AnimationView(view);
    animationView_->setFixedSize(160, 160);
    column->addWidget(animationView_, 0, Qt::AlignHCenter);
    infoTextLabel_ = new QLabel(view);
    infoTextLabel_->setAlignment(Qt::AlignCenter);
    infoTextLabel_->setWordWrap(true);
    infoTextLabel_->setFont(kit::ui::systemFont(24, kit::ui::FontWeight::semibold));
    QPalette palette = infoTextLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::ui::namedColor("AccentColor"));
    infoTextLabel_->setPalette(palette);
    column->addWidget(infoTextLabel_);
    column->addStretch(1);
    setView(view);
}

void FinishController::viewDidLoad() {
    Analytics::log(FinishEvent::photoEditingFinished());
    if (viewModel && infoTextLabel_)
        infoTextLabel_->setText(QString::fromStdString(viewModel->infoText));
    // The bag ends the timer with the screen, so the capture of `this` cannot outlive it.
    rx::mainScheduler()
        ->scheduleAfter(std::chrono::milliseconds(kDismissDelayMs),
                        [this] { dismiss(true, [this] { finish(); }); })
        .disposed(bag_);
}

void FinishController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The flag stops a later appearance from restarting the animation. It is set even when loading
    // the named animation fails, so a failed load is not retried.
    if (animationStarted_ || !animationView_) return;
    animationStarted_ = true;
    if (animationView_->loadNamed(QStringLiteral("Animation_Done"))) {
        animationView_->setCurrentFrame(0);
        animationView_->play();
    }
}

void FinishController::finish() {
    // Keep what is needed: the opener's callback may release this screen.
    auto doOnFinish = viewModel ? viewModel->doOnFinish : nullptr;
    auto review = storeReview;
    if (doOnFinish) doOnFinish();
    if (review) review->requestReview(&FinishController::shouldRequestReview);
}
