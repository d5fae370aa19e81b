// Runs `lumora gallery` into the build folder, where people open the PNGs it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Distinct colours on a coarse grid: a blank or single-colour render has one or two.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    return colours.size();
}

// Share of pixels, on the same grid, that are nearly white.
double whiteShare(const QImage& image) {
    int white = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            white += qGray(image.pixel(x, y)) >= 230 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : double(white) / all;
}

// Runs `lumora gallery [extra...] OUT` with settings of its own; the paths it wrote, one a line.
QStringList renderGallery(const QDir& out, const QStringList& extra = {}) {
    QTemporaryDir home;
    if (!home.isValid()) return {};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMORA_BINARY),
                  QStringList{QStringLiteral("gallery")} + extra + QStringList{out.path()});
    if (!process.waitForFinished(240'000)) return {};
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(GalleryCommandTest, RendersEveryScreenAtPhoneAndDesktopSizes) {
    const QDir out(QStringLiteral(LUMORA_GALLERY_DIR));
    QDir(out).removeRecursively();
    ASSERT_FALSE(renderGallery(out).isEmpty());

    for (const char* screen : {"root", "sheet-top", "sheet-bottom", "sheet-right", "alert",
                               "finish-location", "finish-date", "finish-copy"}) {
        for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
            const QString file = QStringLiteral("%1-%2x%3.png")
                                     .arg(QString::fromLatin1(screen))
                                     .arg(size.width())
                                     .arg(size.height());
            SCOPED_TRACE(file.toStdString());
            const QImage image(out.filePath(file));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), size);
            EXPECT_GT(colourCount(image), 8) << "text and edges, not a blank page";
        }
    }

    for (const char* map : {"map-standard-country.png", "map-hybrid-city.png", "snapshot-80.png"})
        EXPECT_FALSE(QImage(out.filePath(QString::fromLatin1(map))).isNull()) << map;

    // Each sheet covers its own edge in white while the rest of the screen is dimmed.
    const QImage root(out.filePath(QStringLiteral("root-390x844.png")));
    const QImage top(out.filePath(QStringLiteral("sheet-top-390x844.png")));
    const QImage bottom(out.filePath(QStringLiteral("sheet-bottom-390x844.png")));
    const QImage right(out.filePath(QStringLiteral("sheet-right-390x844.png")));
    const QPoint middleLeft(20, 600);
    EXPECT_EQ(qGray(root.pixel(middleLeft)), 255);
    EXPECT_LT(qGray(top.pixel(middleLeft)), 200);
    EXPECT_EQ(top.pixel(380, 250), qRgb(255, 255, 255));
    EXPECT_EQ(bottom.pixel(380, 844 - 10), qRgb(255, 255, 255));
    EXPECT_LT(qGray(bottom.pixel(380, 100)), 200);
    EXPECT_EQ(right.pixel(385, 500), qRgb(255, 255, 255));
    EXPECT_LT(qGray(right.pixel(20, 500)), 200);
}

// On a dark desktop no screen keeps a light background, bar, card or sheet: what stays white is
// photos, text and icons.
TEST(GalleryCommandTest, DarkRendersEveryScreenDark) {
    const QDir out(QStringLiteral(LUMORA_GALLERY_DIR "-dark"));
    QDir(out).removeRecursively();
    const QStringList written = renderGallery(out, {QStringLiteral("--dark")});
    int screens = 0;
    for (const QString& path : written) {
        // The map gallery's own shots come in fixed light and dark variants.
        if (!path.contains(QLatin1String("x844.png")) && !path.contains(QLatin1String("x800.png")))
            continue;
        ++screens;
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_LT(whiteShare(image), 0.15) << path.toStdString();
    }
    EXPECT_GT(screens, 40);
}

}  // namespace
