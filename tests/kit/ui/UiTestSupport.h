// Shared by the UI kit suites: virtual animation time, a controller that records its
// lifecycle, and small segue classes like the ones the application registers.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <initializer_list>
#include <memory>

#include "kit/ui/Animation.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/Transitioning.h"
#include "kit/ui/ViewController.h"
#include "rx/VirtualTimeScheduler.h"

class QWidget;

namespace kit::ui::testing {

inline QStringList strings(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

class VirtualAnimationTime : public ::testing::Test {
protected:
    void SetUp() override { setAnimationScheduler(clock); }
    void TearDown() override { setAnimationScheduler(nullptr); }
    void advance(double seconds) {
        clock->advanceBy(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds)));
    }
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
};

// Appends "<name>.<hook>" to a shared log for every lifecycle hook.
class RecordingController : public ViewController {
public:
    RecordingController(QString name, std::shared_ptr<QStringList> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { record(QStringLiteral("load")); }
    void viewWillAppear(bool) override { record(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("didDisappear")); }
    const QString& name() const { return name_; }

private:
    void record(const QString& hook) { log_->append(name_ + QLatin1Char('.') + hook); }
    QString name_;
    std::shared_ptr<QStringList> log_;
};

// Slides its destination up from the bottom over a dimming view; a tap on the dimming view
// dismisses. Over full screen, so the presenter stays beneath.
class BottomSheetSegue : public StoryboardSegue,
                         public TransitioningDelegate,
                         public std::enable_shared_from_this<BottomSheetSegue> {
public:
    using StoryboardSegue::StoryboardSegue;
    void perform() override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        ViewController*, ViewController*, ViewController*) override {
        return animator;
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        ViewController*) override {
        return animator;
    }
    std::shared_ptr<AnimatedTransitioning> animator;
};

// Replaces the source's first child in place with a cross-fade.
class CrossFadeSwapSegue : public StoryboardSegue {
public:
    using StoryboardSegue::StoryboardSegue;
    void perform() override;
};

// The dimming view the last bottom sheet put into its container, if any.
QWidget* lastDimmingView();

}  // namespace kit::ui::testing
