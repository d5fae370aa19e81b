/*
 * Builds icons from the SVGs under ":/symbols/". makeSymbol reads the file, swaps each
 * stroke-width="2" for the width of the chosen weight, and hands the bytes, tint and pixel size to
 * a SymbolEngine. The engine picks the colour only when painting, writes it over "currentColor" in
 * a copy of the SVG, and renders into a centred square. With no SVG it draws a dashed placeholder
 * instead, and pixmap() goes through the same paint path.
 */
#include "kit/ui/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtGlobal>
#include <cmath>
#include <set>
#include <string>

namespace kit::ui {
namespace {

// Used when no point size is given; symbolPixelSize turns it into lround(17 * 1.2) = 20 pixels.
constexpr double kDefaultPointSize = 17;

// The name is used as given, so "star.fill" maps to ":/symbols/star.fill.svg".
QString resourcePath(std::string_view name) {
    return QStringLiteral(":/symbols/") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
           QStringLiteral(".svg");
}

// The SVGs are drawn at stroke width 2 on a 24 grid; heavier weights thicken the strokes.
QByteArray strokeWidth(SymbolWeight weight) {
    switch (weight) {
        case SymbolWeight::regular:
            return "1.8";
        case SymbolWeight::medium:
            return "2.1";
        case SymbolWeight::semibold:
            return "2.4";
        case SymbolWeight::bold:
            return "2.8";
    }
    // Reached only for a value outside the enumerators, and keeps the width the SVGs are drawn
    // with.
    return "2";
}

class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QByteArray svg, std::optional<QColor> tint, int pixelSize)
        : svg_(std::move(svg)), tint_(tint), pixelSize_(pixelSize) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Resolved at paint time, so an untinted icon follows later palette changes; without a
        // QApplication it falls back to black, and a disabled icon keeps 40% of the alpha.
        QColor color = tint_.value_or(qApp ? QApplication::palette().color(QPalette::WindowText)
                                           : QColor(Qt::black));
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4);
        if (svg_.isEmpty()) {
            paintPlaceholder(painter, rect, color);
            return;
        }
        QByteArray data = svg_;
        // Only the RGB digits go into the SVG, so the colour's alpha is applied separately as
        // painter opacity below.
        data.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(data);
        painter->save();
        painter->setOpacity(painter->opacity() * color.alphaF());
        // Drawn square and centred: a 30x20 rect gives side 20 at x offset 5.
        const int side = std::min(rect.width(), rect.height());
        const QRect square(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        renderer.render(painter, square);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Never larger than the natural size: a 64x48 request for a 20 px symbol gives 20x20, a
        // 16x48 request gives 16x16.
        const int side = std::min({size.width(), size.height(), pixelSize_});
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(pixelSize_, pixelSize_)};
    }

    QIconEngine* clone() const override { return new SymbolEngine(svg_, tint_, pixelSize_); }
    QString key() const override { return QStringLiteral("kit.ui.symbol"); }

private:
    // Dashed rounded box inset 1.5 px so the stroke is not clipped, pen width height / 12 but at
    // least 1, and a bold "?" at 60% of the box height, no smaller than 6 px.
    static void paintPlaceholder(QPainter* painter, const QRect& rect, const QColor& color) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(color, std::max(1.0, rect.height() / 12.0), Qt::DashLine);
        painter->setPen(pen);
        const QRectF box = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->drawRoundedRect(box, box.width() / 6, box.height() / 6);
        QFont font = painter->font();
        font.setPixelSize(std::max(6, int(box.height() * 0.6)));
        font.setBold(true);
        painter->setFont(font);
        painter->drawText(box, Qt::AlignCenter, QStringLiteral("?"));
        painter->restore();
    }

    QByteArray svg_;
    std::optional<QColor> tint_;
    int pixelSize_;
};

QIcon makeSymbol(std::string_view name, std::optional<QColor> tint, std::optional<double> pointSize,
                 std::optional<SymbolWeight> weight) {
    QByteArray svg;
    QFile file(resourcePath(name));
    if (file.open(QIODevice::ReadOnly)) {
        svg = file.readAll();
        // Only attributes written exactly as stroke-width="2" change; regular weight makes them
        // 1.8, thinner than the file's own 2.
        svg.replace("stroke-width=\"2\"",
                    "stroke-width=\"" + strokeWidth(weight.value_or(SymbolWeight::regular)) + '"');
    } else {
        // Each missing name warns once per process; the icon is still built with an empty SVG,
        // which makes the engine paint the placeholder.
        static std::set<std::string> reported;
        if (reported.insert(std::string(name)).second)
            qWarning("kit::ui: no symbol named \"%.*s\"", int(name.size()), name.data());
    }
    return QIcon(new SymbolEngine(std::move(svg), tint,
                                  symbolPixelSize(pointSize.value_or(kDefaultPointSize))));
}

}  // namespace

// At least 1: point size 17 gives 20, and 0 or a negative size gives 1.
int symbolPixelSize(double pointSize) {
    return std::max(1, int(std::lround(pointSize * 1.2)));
}

QIcon symbolImage(std::string_view name, std::optional<double> pointSize,
                  std::optional<SymbolWeight> weight) {
    return makeSymbol(name, std::nullopt, pointSize, weight);
}

QIcon tintedSymbolImage(std::string_view name, const QColor& tint, std::optional<double> pointSize,
                        std::optional<SymbolWeight> weight) {
    return makeSymbol(name, tint, pointSize, weight);
}

bool hasSymbol(std::string_view name) {
    return QFile::exists(resourcePath(name));
}

// Names without the ".svg" suffix, the form makeSymbol and hasSymbol take.
QStringList symbolNames() {
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        names << file.chopped(4);
    return names;
}

}  // namespace kit::ui
