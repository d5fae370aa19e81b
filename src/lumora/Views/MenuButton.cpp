/*
 * Draws a fixed-size grey square with a tinted symbol and pops up a check menu below it on click.
 * MenuButtonHosting owns the model, keeps copies of what was set for its getters, and pushes each
 * value into the model's relays. MenuButton subscribes to those relays: a new configuration
 * triggers a repaint, and new options rebuild the menu's entries.
 */
#include "lumora/Views/MenuButton.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/CheckMenu.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Symbols.h"

MenuButton::MenuButton(std::shared_ptr<MenuButtonModel> model, QWidget* parent)
    : QAbstractButton(parent), model_(std::move(model)), menu_(new kit::ui::CheckMenu(this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    model_->configuration.asObservable()
        .subscribe([this](const std::optional<Configuration>& configuration) {
            configuration_ = configuration;
            update();
        })
        .disposed(bag_);
    model_->menuOptions.asObservable()
        .subscribe([this](const std::vector<MenuOption>& options) {
            std::vector<kit::ui::CheckMenu::Option> entries;
            entries.reserve(options.size());
            for (const MenuOption& option : options)
                entries.push_back({option.name, option.name, option.isSelected, option.action});
            menu_->setOptions(std::move(entries));
        })
        .disposed(bag_);
}

MenuButton::~MenuButton() = default;

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::ui::namedColor("systemGray5"));
    // Without a configuration, or with an empty symbol name, only the grey square is drawn.
    if (!configuration_ || configuration_->systemNameImage.empty()) return;
    QColor tint = kit::ui::namedColor("AccentColor");
    // The tint is half transparent while the button is pressed.
    if (isDown()) tint.setAlphaF(0.5f);
    const int side = kit::ui::symbolPixelSize(17);
    kit::ui::tintedSymbolImage(configuration_->systemNameImage, tint, 17,
                               kit::ui::SymbolWeight::regular)
        .paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

MenuButtonHosting::MenuButtonHosting(QWidget* parent)
    : QWidget(parent),
      model_(std::make_shared<MenuButtonModel>()),
      hosted_(new MenuButton(model_, this)) {
    auto* pin = new QVBoxLayout(this);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(hosted_);
}

void MenuButtonHosting::setConfiguration(std::optional<MenuButton::Configuration> configuration) {
    configuration_ = std::move(configuration);
    model_->configuration.accept(configuration_);
}

void MenuButtonHosting::setMenuOptions(std::vector<MenuButton::MenuOption> options) {
    menuOptions_ = std::move(options);
    model_->menuOptions.accept(menuOptions_);
}
