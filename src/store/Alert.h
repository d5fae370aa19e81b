// Alerts as state: the reducer puts an AlertState into the state to present it, the view shows it
// and sends a PresentationAction back when a button is tapped or the alert is dismissed.
// Plain values; thread-safe to copy.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/Action.h"
#include "store/Reducer.h"

namespace store {

enum class ButtonRole { Default, Cancel, Destructive };

template <class AlertAction>
struct AlertButton {
    std::string label;
    ButtonRole role = ButtonRole::Default;
    // Sent as presented(action) when tapped; a button without one dismisses.
    std::optional<AlertAction> action;

    bool operator==(const AlertButton&) const = default;
};

// An alert without buttons of its own is shown with the platform's single confirmation button.
template <class AlertAction>
struct AlertState {
    std::string title;
    std::optional<std::string> message;
    std::vector<AlertButton<AlertAction>> buttons;

    bool operator==(const AlertState&) const = default;

    friend std::ostream& operator<<(std::ostream& os, const AlertState& alert) {
        os << "alert(\"" << alert.title << "\"";
        if (alert.message) os << ", \"" << *alert.message << "\"";
        for (const auto& button : alert.buttons) os << ", [" << button.label << "]";
        return os << ")";
    }
};

// For alerts whose only answer is dismissal.
struct NoAlertAction {
    bool operator==(const NoAlertAction&) const = default;
};

// What an alert sends back: dismissed, or one of its buttons' actions.
template <class AlertAction>
class PresentationAction {
public:
    static PresentationAction dismissed() { return PresentationAction(); }
    static PresentationAction presented(AlertAction action) {
        return PresentationAction(std::move(action));
    }

    bool isDismissed() const { return !action_; }
    // The button's action, or nullptr for a dismissal.
    const AlertAction* action() const { return action_ ? &*action_ : nullptr; }

    bool operator==(const PresentationAction&) const = default;

    friend std::ostream& operator<<(std::ostream& os, const PresentationAction& p) {
        return os << (p.action_ ? "alert(presented)" : "alert(dismissed)");
    }

private:
    PresentationAction() = default;
    explicit PresentationAction(AlertAction action) : action_(std::move(action)) {}

    std::optional<AlertAction> action_;
};

// Clears `alert` once `reducer` has handled a PresentationAction, unless the reducer presented
// a different alert while handling it. Action must be a std::variant with that case.
template <class Action, class State, class AlertAction>
Reducer<State, Action> withAlert(std::optional<AlertState<AlertAction>> State::*alert,
                                 std::type_identity_t<Reducer<State, Action>> reducer) {
    return [alert, reducer = std::move(reducer)](State& state, const Action& action) {
        if (!caseOf<PresentationAction<AlertAction>>(action)) return reducer(state, action);
        const auto shown = state.*alert;
        auto effect = reducer(state, action);
        if (state.*alert == shown) (state.*alert).reset();
        return effect;
    };
}

}  // namespace store
