// Edge sheets: segues that present their destination sliding in from the top, bottom or right
// edge over a dimmed backdrop, which dismisses the sheet when tapped. Main thread only.
#pragma once

#include <memory>

#include "kit/ui/PresentationController.h"
#include "kit/ui/StoryboardSegue.h"
#include "kit/ui/Transitioning.h"
#include "lumora/Routing/PopFromEdgeAnimator.h"

// The destination holds the segue as its transitioning delegate, so the segue and its animator
// last until the sheet is gone and the dismissal runs on the animator of the presentation.
class PopFromEdgeSegue : public kit::ui::StoryboardSegue,
                         public kit::ui::TransitioningDelegate,
                         public kit::ui::PresentationControllerDelegate,
                         public std::enable_shared_from_this<PopFromEdgeSegue> {
public:
    using StoryboardSegue::StoryboardSegue;

    // Empty until the segue is performed; each performance makes a new one.
    const std::shared_ptr<PopFromEdgeAnimator>& animator() const { return animator_; }

    // Must be owned by a std::shared_ptr (the storyboard's segue factories make them so).
    void perform() override;

    std::shared_ptr<kit::ui::AnimatedTransitioning> animationControllerForPresented(
        kit::ui::ViewController* presented, kit::ui::ViewController* presenting,
        kit::ui::ViewController* source) override;
    std::shared_ptr<kit::ui::AnimatedTransitioning> animationControllerForDismissed(
        kit::ui::ViewController* dismissed) override;
    // Over full screen whatever the traits: the presenting screen stays beneath the sheet.
    kit::ui::ModalPresentationStyle adaptivePresentationStyle(
        kit::ui::PresentationController& controller,
        const kit::ui::TraitCollection& traits) override;

protected:
    virtual std::shared_ptr<PopFromEdgeAnimator> makeAnimator() const;

private:
    std::shared_ptr<PopFromEdgeAnimator> animator_;
};

class PresentFromTopSegue : public PopFromEdgeSegue {
public:
    using PopFromEdgeSegue::PopFromEdgeSegue;

protected:
    std::shared_ptr<PopFromEdgeAnimator> makeAnimator() const override;
};

class PresentFromBottomSegue : public PopFromEdgeSegue {
public:
    using PopFromEdgeSegue::PopFromEdgeSegue;

protected:
    std::shared_ptr<PopFromEdgeAnimator> makeAnimator() const override;
};

class PresentFromRightSegue : public PopFromEdgeSegue {
public:
    using PopFromEdgeSegue::PopFromEdgeSegue;

protected:
    std::shared_ptr<PopFromEdgeAnimator> makeAnimator() const override;
};
