/*
 * Builds the two widgets a photo grid shows instead of photos, both from localized keys: a
 * wrapped, centred note in the secondary colour and an accent-filled button with a white title.
 */
#include "lumora/Views/GridMessages.h"

#include <QLabel>

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

}  // namespace

QLabel* makeGridMessageLabel(const char* key, QWidget* parent) {
    auto* label = new QLabel(text(key), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(kit::ui::systemFont(17, kit::ui::FontWeight::medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kit::ui::namedColor("TextSecondary"));
    label->setPalette(palette);
    // Starts hidden, so the caller decides when it appears.
    label->hide();
    return label;
}

kit::ui::Button* makeGridMessageButton(const char* key, QWidget* parent) {
    auto* button = new kit::ui::Button({}, text(key), parent);
    button->setFont(kit::ui::systemFont(16, kit::ui::FontWeight::semibold));
    button->setBackgroundColor(kit::ui::namedColor("AccentColor"));
    button->setTintColor(Qt::white);
    button->setCornerRadius(10);
    return button;
}
