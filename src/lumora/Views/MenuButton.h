// A square symbol button that opens a menu of options, the selected ones checked (the map type
// chooser). MenuButtonHosting is the widget screens place; it forwards its configuration and
// options to the model the button follows. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rx/BehaviorRelay.h"
#include "rx/DisposeBag.h"

namespace kit::ui {
class CheckMenu;
}

// Declared ahead because MenuButton's constructor takes the model, while the model's relays hold
// MenuButton's nested types, so the model is defined after the class.
class MenuButtonModel;

class MenuButton : public QAbstractButton {
public:
    // Both the size hint and the minimum size hint are this square, and the size policy is fixed.
    static constexpr int kSide = 44;

    // An empty systemNameImage paints no symbol, only the grey background.
    struct Configuration {
        std::string systemNameImage;
        bool operator==(const Configuration&) const = default;
    };
    // Each option becomes one entry of the check menu, checked when isSelected, with action passed
    // to that entry.
    struct MenuOption {
        QString name;  // also what identifies the entry
        bool isSelected = false;
        std::function<void()> action;
    };

    explicit MenuButton(std::shared_ptr<MenuButtonModel> model, QWidget* parent = nullptr);
    ~MenuButton() override;

    kit::ui::CheckMenu* menu() const { return menu_; }
    const std::optional<Configuration>& configuration() const { return configuration_; }

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<MenuButtonModel> model_;
    kit::ui::CheckMenu* menu_;
    std::optional<Configuration> configuration_;
    rx::DisposeBag bag_;
};

class MenuButtonModel {
public:
    // Starts empty, so the button shows no symbol until a configuration arrives.
    rx::BehaviorRelay<std::optional<MenuButton::Configuration>> configuration{std::nullopt};
    // Starts with no options, so the menu has no entries.
    rx::BehaviorRelay<std::vector<MenuButton::MenuOption>> menuOptions{{}};
};

class MenuButtonHosting : public QWidget {
public:
    explicit MenuButtonHosting(QWidget* parent = nullptr);

    void setConfiguration(std::optional<MenuButton::Configuration> configuration);
    const std::optional<MenuButton::Configuration>& configuration() const { return configuration_; }
    void setMenuOptions(std::vector<MenuButton::MenuOption> options);
    const std::vector<MenuButton::MenuOption>& menuOptions() const { return menuOptions_; }

    MenuButton* hostedView() const { return hosted_; }
    const std::shared_ptr<MenuButtonModel>& model() const { return model_; }

private:
    // Copies of the last values set, returned by the getters; the model receives the same values.
    std::optional<MenuButton::Configuration> configuration_;
    std::vector<MenuButton::MenuOption> menuOptions_;
    std::shared_ptr<MenuButtonModel> model_;
    MenuButton* hosted_;
};
