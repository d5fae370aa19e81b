// Routers: a screen's typed navigation requests, each turned into a configuration left in the
// dependency container and a storyboard segue performed by identifier. Main thread only.
#pragma once

#include <QString>
#include <concepts>
#include <memory>

#include "di/Container.h"

namespace kit::ui {
class ViewController;
}

// A navigation request that names the storyboard segue carrying it out.
template <class T>
concept StoryboardIdentifiable = requires(const T& value) {
    { value.identifier() } -> std::convertible_to<QString>;
};

// Holds the container strongly and its controller without owning it: the controller owns the
// router, so the router never outlives it.
class BaseRouter {
public:
    BaseRouter(std::shared_ptr<di::Container> container, kit::ui::ViewController* controller);
    virtual ~BaseRouter();
    BaseRouter(const BaseRouter&) = delete;
    BaseRouter& operator=(const BaseRouter&) = delete;

    const std::shared_ptr<di::Container>& container() const { return container_; }
    kit::ui::ViewController* controller() const { return controller_; }

protected:
    // The destination never gets prepared directly: its view model finds the payload in the
    // container when the storyboard completes the screen. The payload replaces any earlier one
    // of its type and stays registered until the next navigation carrying that type.
    template <class Payload>
    void performSegue(const QString& identifier, Payload payload) {
        container_->registerFactory<Payload>(di::Scope::perRequest,
                                             [payload = std::move(payload)](di::Resolver&) {
                                                 return std::make_shared<Payload>(payload);
                                             });
        performSegue(identifier);
    }
    void performSegue(const QString& identifier);

private:
    std::shared_ptr<di::Container> container_;
    kit::ui::ViewController* controller_;
};

// Every screen's router: navigate() takes one value of the router's Segue type.
template <StoryboardIdentifiable SegueType>
class Router : public BaseRouter {
public:
    using Segue = SegueType;
    using BaseRouter::BaseRouter;
    virtual void navigate(const Segue& segue) = 0;
};
