// An alert drawn inside the window as a card over a dimmed backdrop: title, message and
// actions in default, cancel and destructive styles. Present it like any controller.
// Escape or a click outside the card chooses the cancel action when there is one; Return chooses
// the default action. Tab moves between the action buttons. Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "kit/ui/ViewController.h"

namespace kit::ui {

enum class AlertActionStyle { normal, cancel, destructive };

struct AlertAction {
    QString title;
    AlertActionStyle style = AlertActionStyle::normal;
    // Runs once the alert has been dismissed.
    std::function<void()> handler;
};

class AlertController : public ViewController {
public:
    AlertController(QString title, QString message);

    QString alertTitle() const { return title_; }
    QString alertMessage() const { return message_; }
    QString message() const { return message_; }
    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return actions_; }

    // What a click on the action's button does: dismisses the alert, then runs the handler.
    // False when no action has that title or an action was already chosen.
    bool tapAction(const QString& title);
    // Escape and clicks outside the card; false without a cancel action.
    bool cancel();
    // What Return chooses: the preferred action when one is set, else the first normal one.
    // Destructive and cancel actions are chosen by Return only when preferred.
    void setPreferredAction(const QString& title) { preferred_ = title; }
    const AlertAction* defaultAction() const;
    // Return; false without a default action.
    bool confirm();

    static constexpr double kFadeDuration = 0.2;

protected:
    void loadView() override;

private:
    QString title_;
    QString message_;
    std::vector<AlertAction> actions_;
    QString preferred_;
    bool chosen_ = false;
};

}  // namespace kit::ui
