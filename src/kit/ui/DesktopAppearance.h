// Following the desktop's light or dark choice. The desktop says it in one of three ways: a dark
// palette from the platform theme (KDE, qt6ct), the colour-scheme preference of the freedesktop
// settings portal (GNOME and most others), or a GTK theme named "…:dark" or "…-dark". Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/ui/Colors.h"

namespace kit::ui {

// What the desktop asks for now; light when nothing says dark. Asks the session bus once, with
// a short timeout, so a desktop without a portal costs little.
Appearance desktopAppearance();

// The decision itself, for each answer the desktop may give. `portalScheme` is the portal's
// value: 1 prefers dark, 2 prefers light, 0 has no preference; it wins over the others because
// it is what the user chose in the desktop's own settings.
Appearance desktopAppearanceFrom(bool platformPaletteIsDark,
                                 std::optional<std::uint32_t> portalScheme,
                                 std::string_view gtkTheme);

// Reads "light", "dark" or anything else (follow the desktop) from a setting.
std::optional<Appearance> appearanceNamed(std::string_view name);

// Makes `appearance` the current one: namedColor() reads it, and the application palette, which
// plain Qt widgets (fields, scroll bars, menus, tooltips) draw with, is built from the named
// colours. Call before the window is built: views take their colours when they are made.
void applyAppearance(Appearance appearance);

}  // namespace kit::ui
