/*
 * Checks the symbol images, the named colours and how the current appearance is chosen, and what
 * the window keeps between runs and the system font. inkOf measures an icon by counting its nearly
 * opaque pixels and those matching a tint, so symbols are compared by how much they draw rather
 * than by exact pixels. Tests that change the application palette or the appearance override
 * restore both before returning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/ui/Colors.h"
#include "kit/ui/DesktopAppearance.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// Counts pixels with some ink, and how many of them are close to `tint`.
struct Ink {
    int painted = 0;
    int tinted = 0;
};

// Renders the icon at side by side pixels in ARGB32 so pixelColor reads unpremultiplied values.
// Pixels with alpha under 200 are skipped as edge antialiasing; a pixel counts as tinted when each
// channel is within 7 of the tint. With the default invalid tint, `tinted` stays 0.
Ink inkOf(const QIcon& icon, int side, const QColor& tint = {}) {
    const QImage image =
        icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 200) continue;
            ++ink.painted;
            if (tint.isValid() && std::abs(pixel.red() - tint.red()) < 8 &&
                std::abs(pixel.green() - tint.green()) < 8 &&
                std::abs(pixel.blue() - tint.blue()) < 8)
                ++ink.tinted;
        }
    }
    return ink;
}

TEST(Symbols, EveryNameTheScreensUseDrawsInItsTint) {
    const QColor tint(200, 30, 40);
    for (const char* name :
         {"calendar", "checkmark", "chevron.right", "location", "location.fill", "location.slash",
          "location.slash.circle", "mappin", "mappin.and.ellipse", "multiply.circle.fill", "plus",
          "square.3.layers.3d.top.filled", "square.and.arrow.up", "star", "star.fill", "trash"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(hasSymbol(name));
        const Ink ink = inkOf(tintedSymbolImage(name, tint), 48, tint);
        EXPECT_GT(ink.painted, 40);
        // More than nine in ten of the painted pixels must be the tint: with 100 painted, over 90.
        EXPECT_GT(ink.tinted, ink.painted * 9 / 10);
    }
}

TEST(Symbols, FilledVariantsCarryMoreInkAndHeavierWeightsThickenStrokes) {
    // The filled star must paint more than one and a half times the outline's pixels.
    EXPECT_GT(inkOf(symbolImage("star.fill"), 48).painted,
              inkOf(symbolImage("star"), 48).painted * 3 / 2);
    // Same name and point size; only the weight differs.
    EXPECT_GT(inkOf(symbolImage("trash", 17, SymbolWeight::bold), 48).painted,
              inkOf(symbolImage("trash", 17, SymbolWeight::regular), 48).painted);
}

TEST(Symbols, UnknownNameGivesAVisiblePlaceholder) {
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    // An unknown name still draws more than 20 pixels of ink.
    EXPECT_GT(inkOf(symbolImage("no.such.symbol"), 32).painted, 20);
    EXPECT_FALSE(symbolNames().contains(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(symbolNames().contains(QStringLiteral("mappin.and.ellipse")));
}

TEST(Symbols, PointSizeSetsTheNaturalSize) {
    // The point size sets the icon's natural pixel size; with none given it is 20 by 20.
    EXPECT_EQ(symbolImage("plus", 24).availableSizes().value(0), QSize(29, 29));
    EXPECT_EQ(symbolImage("plus").actualSize(QSize(100, 100)), QSize(20, 20));
}

TEST(Colors, LightAndDarkVariants) {
    struct Case {
        const char* name;
        bool differs;
    };
    for (const Case& c :
         {Case{"AccentColor", true}, Case{"StrokeLine", true}, Case{"TextSecondary", true},
          Case{"White View Background", true}, Case{"systemRed", true}, Case{"systemBlue", true},
          Case{"label", true}, Case{"secondaryLabel", true}, Case{"systemBackground", true},
          Case{"secondarySystemBackground", true}, Case{"separator", true},
          Case{"systemGray5", true}, Case{"systemGray", false}, Case{"white", false}}) {
        SCOPED_TRACE(c.name);
        const QColor light = namedColor(c.name, Appearance::light);
        const QColor dark = namedColor(c.name, Appearance::dark);
        ASSERT_TRUE(light.isValid());
        ASSERT_TRUE(dark.isValid());
        // `differs` says whether the light and dark variants are different colours.
        EXPECT_EQ(light != dark, c.differs);
    }
    EXPECT_EQ(namedColor("White View Background", Appearance::light), QColor(Qt::white));
    EXPECT_LT(namedColor("systemBackground", Appearance::dark).lightness(), 10);
    EXPECT_EQ(namedColor("secondaryLabel", Appearance::light).alpha(), 0x99);
    // The mask drops the alpha byte so only the RGB part is compared.
    EXPECT_EQ(namedColor("secondaryLabel", Appearance::light).rgb() & 0xFFFFFF, 0x3C3C43u);
}

TEST(Colors, UnknownNameIsInvalid) {
    EXPECT_FALSE(namedColor("NoSuchColour", Appearance::light).isValid());
    EXPECT_FALSE(hasNamedColor("NoSuchColour"));
}

TEST(Colors, CurrentAppearanceFollowsTheOverrideThenThePalette) {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    // A dark window colour with no override makes the current appearance dark.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    EXPECT_EQ(namedColor("label"), QColor(Qt::white));
    // The override wins over the palette until it is cleared.
    setAppearanceOverride(Appearance::light);
    EXPECT_EQ(currentAppearance(), Appearance::light);
    EXPECT_EQ(namedColor("label"), QColor(Qt::black));
    // Both are put back so later tests see the original state.
    setAppearanceOverride(std::nullopt);
    QApplication::setPalette(saved);
}

TEST(DesktopAppearance, ThePortalWinsThenThePaletteThenTheGtkTheme) {
    struct Case {
        bool paletteDark;
        std::optional<std::uint32_t> portal;
        const char* gtkTheme;
        Appearance expected;
    };
    // As the cases show, a portal value of 1 or 2 decides on its own; 0 or none falls to the
    // palette, then to a GTK theme name ending in "dark" in any case, so "Darkly" stays light.
    const Case cases[] = {
        {false, std::nullopt, "", Appearance::light},
        {false, 1u, "", Appearance::dark},
        {true, 2u, "Adwaita:dark", Appearance::light},  // the user chose light in the desktop
        {true, 0u, "", Appearance::dark},               // no preference: the palette says
        {false, 0u, "Adwaita:dark", Appearance::dark},
        {false, std::nullopt, "Yaru-Dark", Appearance::dark},
        {false, std::nullopt, "Adwaita", Appearance::light},
        {false, std::nullopt, "Darkly", Appearance::light},  // dark only as a suffix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gtkTheme) + " portal " +
                     (c.portal ? std::to_string(*c.portal) : "none"));
        EXPECT_EQ(desktopAppearanceFrom(c.paletteDark, c.portal, c.gtkTheme), c.expected);
    }
    EXPECT_EQ(appearanceNamed("dark"), Appearance::dark);
    EXPECT_EQ(appearanceNamed("light"), Appearance::light);
    // "system" names no fixed appearance, so it gives std::nullopt.
    EXPECT_EQ(appearanceNamed("system"), std::nullopt);
}

// Plain widgets (fields, menus, tooltips) draw with the application palette, so it follows too.
TEST(DesktopAppearance, ApplyingDarkDarkensTheApplicationPalette) {
    const QPalette saved = QApplication::palette();
    // Applying an appearance both sets it as current and replaces the application palette.
    applyAppearance(Appearance::dark);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 40);
    EXPECT_LT(QApplication::palette().color(QPalette::Base).lightness(), 60);
    EXPECT_GT(QApplication::palette().color(QPalette::Text).lightness(), 200);
    applyAppearance(Appearance::light);
    EXPECT_EQ(currentAppearance(), Appearance::light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 220);
    EXPECT_LT(QApplication::palette().color(QPalette::Text).lightness(), 40);
    // Clears the override left by applyAppearance and restores the original palette.
    setAppearanceOverride(std::nullopt);
    QApplication::setPalette(saved);
}

// What the app keeps of the window between runs: its size comes back; text that is no such
// state changes nothing.
TEST(WindowFrame, SizeComesBackAndGarbageIsIgnored) {
    Window first;
    first.resize(1111, 777);
    // The saved state is a string that must not be empty for anything to be restored.
    const std::string state = first.frameState();
    ASSERT_FALSE(state.empty());

    Window second;
    second.resize(400, 300);
    EXPECT_TRUE(second.restoreFrameState(state));
    EXPECT_EQ(second.size(), QSize(1111, 777));
    for (const char* garbage : {"", "not base64 at all!", "AAAA"}) {
        // Each string that is no saved state is rejected and leaves the size untouched.
        EXPECT_FALSE(second.restoreFrameState(garbage)) << garbage;
        EXPECT_EQ(second.size(), QSize(1111, 777));
    }
}

TEST(Fonts, SizeWeightAndDesign) {
    const QFont font = systemFont(16, FontWeight::semibold);
    EXPECT_EQ(font.pixelSize(), 16);
    // Semibold maps to QFont::DemiBold, and no weight gives QFont::Normal.
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(systemFont(17).weight(), QFont::Normal);
    // No rounded family is installed on the build machines: the default family stands in.
    const QFont rounded = systemFont(48, FontWeight::semibold, FontDesign::rounded);
    EXPECT_EQ(rounded.pixelSize(), 48);
    EXPECT_FALSE(rounded.family().isEmpty());
}

}  // namespace
}  // namespace kit::ui
