// Named colours (the asset colours and the system colours) with light and dark variants, read
// from the palette bundled with the kit; and system fonts by size, weight and design.
// Main thread only for the current appearance; namedColor() itself is thread-safe.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <optional>
#include <string_view>

namespace kit::ui {

enum class Appearance { light, dark };

// An unknown name gives an invalid colour and logs a warning once per name.
QColor namedColor(std::string_view name, Appearance appearance);
// In the current appearance.
QColor namedColor(std::string_view name);
bool hasNamedColor(std::string_view name);
QStringList namedColorNames();

// The override when set (a setting), else dark when the application palette's window is dark.
Appearance currentAppearance();
void setAppearanceOverride(std::optional<Appearance> appearance);

enum class FontWeight { regular, medium, semibold, bold };
enum class FontDesign { regular, rounded };

// size is in device-independent pixels, as the system fonts of a phone measure it. The rounded
// design uses a rounded family when one is installed, else the default family.
QFont systemFont(double size, FontWeight weight = FontWeight::regular,
                 FontDesign design = FontDesign::regular);

}  // namespace kit::ui
