// A feature's alert state as the window's alert: its buttons in their roles, and the platform's
// own way out (one confirmation button, or a cancel beside the alert's own). Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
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
    for (const auto& button : alert.buttons) {
        hasCancel = hasCancel || button.role == store::ButtonRole::Cancel;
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
