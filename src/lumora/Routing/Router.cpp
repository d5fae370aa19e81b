/*
 * Keeps the container and a non-owning controller pointer, and runs segues by identifier on that
 * controller.
 */
#include "lumora/Routing/Router.h"

#include "kit/ui/ViewController.h"

BaseRouter::BaseRouter(std::shared_ptr<di::Container> container,
                       kit::ui::ViewController* controller)
    : container_(std::move(container)), controller_(controller) {}

BaseRouter::~BaseRouter() = default;

void BaseRouter::performSegue(const QString& identifier) {
    // With no controller, the call does nothing. The segue's sender is always null.
    if (controller_) controller_->performSegue(identifier, nullptr);
}
