/*
 * Builds the placeholder screen's view by hand: a white page whose vertical layout holds the app
 * name above a one-line subtitle, with equal stretches above and below so the pair stays centred
 * at any height. viewDidLoad then sets the matching title.
 */
#include "lumora/Routing/PlaceholderController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "kit/ui/View.h"

namespace {

// Makes a centred, word-wrapped label parented to the page. The size is in pixels rather than
// points, so the text does not scale with screen density, and the colour goes through the
// palette's WindowText role.
QLabel* label(const QString& text, int pixelSize, bool bold, QColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

void PlaceholderController::loadView() {
    auto* view = new QWidget;
    kit::ui::setBackgroundColor(view, Qt::white);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(label(QStringLiteral("Lumora"), 34, true, QColor(0x1C, 0x1C, 0x1E), view));
    column->addSpacing(8);
    column->addWidget(label(QStringLiteral("Places and dates for your photos"), 17, false,
                            QColor(0x6D, 0x6D, 0x72), view));
    column->addStretch(1);
    setView(view);
}

void PlaceholderController::viewDidLoad() {
    setTitle(QStringLiteral("Lumora"));
}
