// A feature's alert state as the window's alert: its buttons in their roles, and the platform's
// own way out (one confirmation button, or a cancel beside the alert's own). Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
#include "kit/ui/ViewController.h"
#include "store/Alert.h"

inline kit::ui::AlertActionStyle alertActionStyle(store::ButtonRole role) {
    switch (role) {
        case store::ButtonRole::Cancel:
            return kit::ui::AlertActionStyle::cancel;
        case store::ButtonRole::Destructive:
            return kit::ui::AlertActionStyle::destructive;
        case store::ButtonRole::Default:
            break;
    }
    return kit::ui::AlertActionStyle::normal;
}

// `answer` gets the chosen button's action, or the dismissal, once the alert has faded out.
template <class AlertAction>
std::shared_ptr<kit::ui::AlertController> makeAlertController(
    const store::AlertState<AlertAction>& alert,
    std::function<void(store::PresentationAction<AlertAction>)> answer) {
    using Presentation = store::PresentationAction<AlertAction>;
    auto controller = std::make_shared<kit::ui::AlertController>(
        QString::fromStdString(alert.title), QString::fromStdString(alert.message.value_or("")));
    bool hasCancel = false;
    bool hasPreferred = false;
    for (const auto& button : alert.buttons) {
        hasCancel = hasCancel || button.role == store::ButtonRole::Cancel;
        // Return answers with the alert's own button: it confirms what the user just asked for.
        if (!hasPreferred && button.role != store::ButtonRole::Cancel) {
            controller->setPreferredAction(QString::fromStdString(button.label));
            hasPreferred = true;
        }
        auto action =
            button.action ? Presentation::presented(*button.action) : Presentation::dismissed();
        controller->addAction({QString::fromStdString(button.label), alertActionStyle(button.role),
                               [answer, action] { answer(action); }});
    }
    if (alert.buttons.empty() || !hasCancel) {
        const char* key = alert.buttons.empty() ? "OK" : "CANCEL";
        controller->addAction({QString::fromStdString(kit::ui::localized(key)),
                               kit::ui::AlertActionStyle::cancel,
                               [answer] { answer(Presentation::dismissed()); }});
    }
    return controller;
}

// Keeps the window's alert in step with a feature's alert state: a new state replaces the alert
// on show, and a state cleared while it shows takes it away without an answer.
template <class AlertAction>
class FeatureAlert {
public:
    using Answer = std::function<void(store::PresentationAction<AlertAction>)>;

    // `answer` comes once the alert has faded out, when the presenting screen may be gone: it
    // must hold that screen weakly.
    void show(kit::ui::ViewController& presenter,
              const std::optional<store::AlertState<AlertAction>>& alert, Answer answer) {
        if (auto shown = shown_->lock()) {
            shown_->reset();
            if (shown->presentingViewController()) shown->dismiss(true);
        }
        if (!alert) return;
        std::weak_ptr<std::weak_ptr<kit::ui::AlertController>> slot = shown_;
        auto controller = makeAlertController<AlertAction>(
            *alert, [slot, answer = std::move(answer)](store::PresentationAction<AlertAction> a) {
                if (auto shown = slot.lock()) shown->reset();
                answer(a);
            });
        *shown_ = controller;
        presenter.present(controller, true);
    }

    kit::ui::AlertController* shown() const { return shown_->lock().get(); }

private:
    std::shared_ptr<std::weak_ptr<kit::ui::AlertController>> shown_ =
        std::make_shared<std::weak_ptr<kit::ui::AlertController>>();
};
