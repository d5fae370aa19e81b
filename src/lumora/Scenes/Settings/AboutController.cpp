/*
 * Shows the controller's text in one selectable, word-wrapped plain-text label inside a frameless
 * scroll area, built only when the view is first loaded.
 */
#include "lumora/Scenes/Settings/AboutController.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"

AboutController::AboutController(std::string text) : text_(std::move(text)) {
    setTitle(QString::fromStdString(kit::ui::localized("ABOUT")));
}

void AboutController::loadView() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so the label breaks its lines there instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    kit::ui::setBackgroundColor(page, kit::ui::namedColor("systemBackground"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    textLabel_ = new QLabel(QString::fromStdString(text_), page);
    textLabel_->setWordWrap(true);
    textLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textLabel_->setFont(kit::ui::systemFont(15));
    column->addWidget(textLabel_);
    // The stretch keeps the label at the top when the text is shorter than the page.
    column->addStretch(1);
    scroll->setWidget(page);
    setView(scroll);
}
