/*
 * Draws a named symbol in a tint colour, centred in the view, at the square size
 * kit::ui::symbolPixelSize gives for the point size. setSymbol stores the name and tint and
 * repaints. While the name is empty, nothing is drawn.
 */
#include "lumora/Scenes/Location/List/SymbolImageView.h"

#include <QPainter>

#include "kit/ui/Symbols.h"
#include "kit/ui/View.h"

SymbolImageView::SymbolImageView(double pointSize, QWidget* parent)
    : QWidget(parent), pointSize_(pointSize) {
    kit::ui::setBackgroundColor(this, QColor());
}

void SymbolImageView::setSymbol(std::string_view name, const QColor& tint) {
    name_ = std::string(name);
    tint_ = tint;
    update();
}

QSize SymbolImageView::sizeHint() const {
    const int side = kit::ui::symbolPixelSize(pointSize_);
    return {side, side};
}

void SymbolImageView::paintEvent(QPaintEvent*) {
    if (name_.empty()) return;
    QPainter painter(this);
    const QSize side = sizeHint();
    const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
    kit::ui::tintedSymbolImage(name_, tint_, pointSize_).paint(&painter, target);
}
