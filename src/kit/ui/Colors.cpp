/*
 * Loads a name-to-colour table from a bundled JSON resource once and answers lookups from it,
 * picking the light or dark variant by an explicit appearance or by the current one. The current
 * appearance is the override set through setAppearanceOverride when present, otherwise it is
 * derived from the application palette. systemFont starts from the application font and sets a
 * rounded family found once among installed fonts, a pixel size and a weight.
 */
#include "kit/ui/Colors.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QString>
#include <QtGlobal>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace kit::ui {
namespace {

struct Variants {
    QColor light;
    QColor dark;
};

// "#RRGGBB" or "#RRGGBBAA" (QColor reads 8 digits as ARGB, the palette writes alpha last).
QColor parseHex(const std::string& text) {
    // Nine characters with a leading '#' are read as a colour plus a trailing alpha: "#FF000080"
    // becomes the colour "#FF0000" with alpha 0x80 = 128. Any other text goes to QColor as it is.
    if (text.size() == 9 && text[0] == '#') {
        QColor color(QString::fromStdString(text.substr(0, 7)));
        color.setAlpha(std::stoi(text.substr(7, 2), nullptr, 16));
        return color;
    }
    return QColor(QString::fromStdString(text));
}

const std::map<std::string, Variants, std::less<>>& palette() {
    // Built once, on first use. A missing or unparsable file leaves the table empty, so every
    // later lookup misses and warns.
    static const auto colors = [] {
        std::map<std::string, Variants, std::less<>> result;
        QFile file(QStringLiteral(":/colors/palette.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("kit::ui: the colour palette is missing");
            return result;
        }
        // Parsing without exceptions gives a discarded value on bad input, and the is_object check
        // turns that into a warning.
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!json.is_object()) {
            qWarning("kit::ui: the colour palette is not a JSON object");
            return result;
        }
        for (const auto& [name, value] : json.items()) {
            result[name] = {parseHex(value.value("light", std::string())),
                            parseHex(value.value("dark", std::string()))};
        }
        return result;
    }();
    return colors;
}

std::optional<Appearance>& appearanceOverride() {
    static std::optional<Appearance> value;
    return value;
}

}  // namespace

QColor namedColor(std::string_view name, Appearance appearance) {
    const auto& colors = palette();
    const auto found = colors.find(name);
    if (found == colors.end()) {
        // Guards the set of names already warned about, because lookups may come from any thread.
        // insert reports true only the first time, so each unknown name warns once.
        static std::mutex mutex;
        static std::set<std::string, std::less<>> reported;
        std::lock_guard lock(mutex);
        if (reported.insert(std::string(name)).second)
            qWarning("kit::ui: no colour named \"%.*s\"", int(name.size()), name.data());
        return {};
    }
    return appearance == Appearance::dark ? found->second.dark : found->second.light;
}

QColor namedColor(std::string_view name) {
    return namedColor(name, currentAppearance());
}

bool hasNamedColor(std::string_view name) {
    return palette().count(name) > 0;
}

QStringList namedColorNames() {
    QStringList names;
    for (const auto& entry : palette()) names << QString::fromStdString(entry.first);
    return names;
}

Appearance currentAppearance() {
    if (appearanceOverride()) return *appearanceOverride();
    if (!qApp) return Appearance::light;
    // Without an application there is no palette to read. Otherwise a window colour with lightness
    // 0.2 gives dark, and one at 0.5 or above gives light.
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                              : Appearance::light;
}

void setAppearanceOverride(std::optional<Appearance> appearance) {
    appearanceOverride() = appearance;
}

QFont systemFont(double size, FontWeight weight, FontDesign design) {
    QFont font = qApp ? QApplication::font() : QFont();
    if (design == FontDesign::rounded) {
        // Searched once per process. The first installed family in this preference order wins,
        // matched without regard to case. An empty result keeps the default family.
        static const QString rounded = [] {
            const QStringList installed = QFontDatabase::families();
            for (const char* family :
                 {"SF Pro Rounded", "Nunito", "Varela Round", "M PLUS Rounded 1c", "Quicksand",
                  "Comfortaa", "Arial Rounded MT Bold"}) {
                if (installed.contains(QString::fromUtf8(family), Qt::CaseInsensitive))
                    return QString::fromUtf8(family);
            }
            return QString();
        }();
        if (!rounded.isEmpty()) font.setFamily(rounded);
    }
    // Rounded to whole pixels and kept at least 1: 16.4 gives 16, and 0.3 gives 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    switch (weight) {
        case FontWeight::regular:
            font.setWeight(QFont::Normal);
            break;
        case FontWeight::medium:
            font.setWeight(QFont::Medium);
            break;
        case FontWeight::semibold:
            font.setWeight(QFont::DemiBold);
            break;
        case FontWeight::bold:
            font.setWeight(QFont::Bold);
            break;
    }
    return font;
}

}  // namespace kit::ui
