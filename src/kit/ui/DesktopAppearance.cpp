/*
 * Decides between light and dark from three desktop signals and turns a chosen appearance into the
 * application palette. desktopAppearance gathers the inputs: the application palette's window
 * lightness, the settings portal's colour-scheme read over the session bus, and the GTK_THEME
 * environment variable. It hands them to desktopAppearanceFrom, which applies a fixed order of
 * precedence. applyAppearance stores the choice as the named-colour override, fills a QPalette
 * from named colours in that appearance and installs it.
 */
#include "kit/ui/DesktopAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QtGlobal>

namespace kit::ui {
namespace {

constexpr int kPortalTimeoutMs = 300;

std::optional<std::uint32_t> portalColorScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks for at most kPortalTimeoutMs. No session bus, an error reply or an empty reply each
    // give no value.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Read answers a variant holding a variant holding the number.
    QVariant value = reply.arguments().constFirst();
    // Unwraps as many nested QDBusVariant layers as the reply has, leaving the plain value. A
    // value that is not a number gives no value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

// "Adwaita:dark", "Yaru-Dark", "Arc_dark"; not "Darkly".
bool endsWithDark(std::string_view theme) {
    const QString name = QString::fromUtf8(theme.data(), qsizetype(theme.size()));
    // Compared without case, so "Yaru-Dark" matches. A name without one of these separators before
    // "dark" does not.
    for (const char* suffix : {":dark", "-dark", "_dark"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace

Appearance desktopAppearanceFrom(bool platformPaletteIsDark,
                                 std::optional<std::uint32_t> portalScheme,
                                 std::string_view gtkTheme) {
    // An empty optional equals neither 1 nor 2, so no portal and a portal answering 0 both fall
    // through to the palette and then the theme name. With scheme 0, a light palette and GTK_THEME
    // "Adwaita:dark", the result is dark. Scheme 2 gives light even over a dark palette.
    if (portalScheme == 1u) return Appearance::dark;
    if (portalScheme == 2u) return Appearance::light;
    if (platformPaletteIsDark) return Appearance::dark;
    return endsWithDark(gtkTheme) ? Appearance::dark : Appearance::light;
}

Appearance desktopAppearance() {
    const bool paletteIsDark =
        qApp && QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    // When the variable is unset this is an empty array, which matches no suffix.
    const QByteArray gtkTheme = qgetenv("GTK_THEME");
    return desktopAppearanceFrom(paletteIsDark, portalColorScheme(),
                                 std::string_view(gtkTheme.constData(), gtkTheme.size()));
}

std::optional<Appearance> appearanceNamed(std::string_view name) {
    if (name == "light") return Appearance::light;
    if (name == "dark") return Appearance::dark;
    return std::nullopt;
}

void applyAppearance(Appearance appearance) {
    // Set before the qApp check, so namedColor() follows the choice even when there is no
    // application.
    setAppearanceOverride(appearance);
    if (!qApp) return;
    const auto color = [appearance](std::string_view name) { return namedColor(name, appearance); };
    const QColor background = color("systemBackground");
    const QColor raised = color("secondarySystemBackground");
    const QColor text = color("label");
    const QColor secondaryText = color("TextSecondary");
    const QColor accent = color("AccentColor");

    // Starts from a default palette, so roles not set here keep their defaults.
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    // Fields sit on the raised colour in dark and on the window colour in light.
    palette.setColor(QPalette::Base, appearance == Appearance::dark ? raised : background);
    palette.setColor(QPalette::AlternateBase, color("systemGray6"));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, color("systemRed"));
    palette.setColor(QPalette::ToolTipBase, color("tertiarySystemBackground"));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    palette.setColor(QPalette::Light, color("systemGray4"));
    palette.setColor(QPalette::Midlight, color("systemGray5"));
    palette.setColor(QPalette::Mid, color("systemGray3"));
    palette.setColor(QPalette::Dark, color("systemGray2"));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles uses the secondary text colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, secondaryText);
    }
    QApplication::setPalette(palette);
}

}  // namespace kit::ui
