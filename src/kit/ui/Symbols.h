// Symbol images by name ("trash", "star.fill", ...) drawn from the SVGs bundled with the kit and
// tinted when rendered. Main thread only (icons paint with QPainter).
#pragma once

#include <QColor>
#include <QIcon>
#include <QStringList>
#include <optional>
#include <string_view>

namespace kit::ui {

enum class SymbolWeight { regular, medium, semibold, bold };

// pointSize sets the icon's natural size (the height of a glyph of that font size) and weight
// its stroke width. Without a tint the icon follows the palette's text colour. An unknown name
// gives a visible placeholder and logs a warning once per name.
QIcon symbolImage(std::string_view name, std::optional<double> pointSize = {},
                  std::optional<SymbolWeight> weight = {});
QIcon tintedSymbolImage(std::string_view name, const QColor& tint,
                        std::optional<double> pointSize = {},
                        std::optional<SymbolWeight> weight = {});

bool hasSymbol(std::string_view name);
QStringList symbolNames();

// The pixel size an icon of that point size is drawn at.
int symbolPixelSize(double pointSize);

}  // namespace kit::ui
