// What a photo grid shows in place of its photos: a centred note (no access, nothing to show)
// and the filled button that goes with it. Main thread only.
#pragma once

class QLabel;
class QWidget;

namespace kit::ui {
class Button;
}

// The localized text of `key`, centred and wrapped in the secondary text colour; hidden.
QLabel* makeGridMessageLabel(const char* key, QWidget* parent);
// The localized title of `key` in white on the accent colour.
kit::ui::Button* makeGridMessageButton(const char* key, QWidget* parent);
