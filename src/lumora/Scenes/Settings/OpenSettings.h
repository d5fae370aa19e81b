// Opens the settings page from any screen: pushed onto the screen's navigation stack, or, where
// there is none, presented in a navigation of its own with a close button. Main thread only.
#pragma once

namespace kit::ui {
class ViewController;
}

// Uses the screen's storyboard: its "toSettings" segue when it has one, else the "Settings"
// scene. Does nothing for a screen made without a storyboard.
void openSettings(kit::ui::ViewController& from);
