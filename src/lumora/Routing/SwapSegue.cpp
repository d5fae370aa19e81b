/*
 * Swaps the outgoing controller for the destination under the same parent. The destination is
 * added as a child at the outgoing view's frame, the parent cross-fades between them, and the
 * completion detaches the outgoing controller and tells the destination it has moved.
 */
#include "lumora/Routing/SwapSegue.h"

#include <QWidget>

#include "kit/ui/View.h"

void SwapSegue::perform() {
    auto source = sourcePtr();
    auto destination = destinationPtr();
    if (!source || !destination) return;
    kit::ui::ViewControllerPtr outgoing =
        source->children().empty() ? source : source->children().front();

    // Giving the destination the outgoing view's frame makes the fade happen in place.
    kit::ui::setFrame(destination->view(), kit::ui::frame(outgoing->view()));
    outgoing->willMove(nullptr);
    kit::ui::ViewController* parent = outgoing->parent();
    if (!parent) return;
    parent->addChild(destination);

    // Held weakly so a pending fade does not keep the parent alive. If the parent is gone by the
    // end, didMove receives null.
    std::weak_ptr<kit::ui::ViewController> weakParent = parent->weak_from_this();
    parent->transition(outgoing.get(), destination.get(), kDuration,
                       kit::ui::TransitionOption::crossDissolve, {},
                       [outgoing, destination, weakParent](bool) {
                           auto parent = weakParent.lock();
                           outgoing->removeFromParent();
                           destination->didMove(parent.get());
                       });
}
