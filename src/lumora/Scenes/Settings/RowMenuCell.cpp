/*
 * Lays out one settings row by hand: an optional left symbol, the title with an optional detail
 * line under it, and an optional right symbol or switch. setViewModel picks which constraint of
 * each edge pair is required, and layoutRow reads those priorities on every change and resize to
 * place the text. clean restores the empty look used at construction and before reuse.
 */
#include "lumora/Scenes/Settings/RowMenuCell.h"

#include <QLabel>
#include <QPainter>

#include "kit/ui/Colors.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/View.h"

namespace {

QColor labelColor() {
    return kit::ui::namedColor("label");
}

QColor rowBackground() {
    return kit::ui::namedColor("secondarySystemBackground");
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void showSymbol(QLabel* view, const std::optional<std::string>& name, const QColor& tint) {
    // A missing name hides the view and drops its old pixmap, so a reused cell shows no stale
    // symbol.
    view->setVisible(name.has_value());
    if (!name) {
        view->setPixmap(QPixmap());
        return;
    }
    // A switch fills the width of its square symbol, so it is drawn larger than a glyph; the
    // view crops the empty band above and below it.
    const int side =
        name->rfind("switch.", 0) == 0 ? RowMenuCell::kImageWidth : RowMenuCell::kSymbolSide;
    const QIcon icon = kit::ui::tintedSymbolImage(*name, tint, 17);
    // The pixmap is made at the view's device pixel ratio so the symbol stays sharp on
    // high-density screens.
    view->setPixmap(icon.pixmap(QSize(side, side), view->devicePixelRatioF()));
}

}  // namespace

RowMenuCell::RowMenuCell(QWidget* parent) : CleanCell(parent) {
    rowTextLabel_ = new QLabel(this);
    rowTextLabel_->setFont(kit::ui::systemFont(17));
    rowTextLabel_->setTextFormat(Qt::PlainText);
    detailLabel_ = new QLabel(this);
    detailLabel_->setFont(kit::ui::systemFont(13));
    detailLabel_->setTextFormat(Qt::PlainText);
    setTextColor(detailLabel_, kit::ui::namedColor("TextSecondary"));
    for (QLabel** image : {&leftImageView_, &rightImageView_}) {
        *image = new QLabel(this);
        (*image)->setFixedSize(kImageWidth, kImageHeight);
    }
    // Each image keeps to its cell margin.
    leftImageView_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rightImageView_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Called last, once all four labels exist, so clean finds them.
    awake();
}

void RowMenuCell::setViewModel(RowMenuCellViewModel model) {
    viewModel_ = std::move(model);
    // The model is kept so layoutRow can elide the full detail text again on each resize.
    const RowMenuCellViewModel& row = *viewModel_;
    const QColor content = row.contentColor.value_or(labelColor());
    rowTextLabel_->setText(QString::fromStdString(row.text));
    detailLabel_->setText(row.detail ? QString::fromStdString(*row.detail) : QString());
    detailLabel_->setVisible(row.detail.has_value());
    showSymbol(leftImageView_, row.leftImage, content);
    showSymbol(rightImageView_, row.rightImage, content);

    // Each edge has two constraints and exactly one is required: with a left image the title
    // starts after it, else at the margin; the right edge works the same way with the right image.
    textLeadingCellMarginConstraint.priority =
        row.leftImage ? LayoutConstraint::defaultLow : LayoutConstraint::required;
    textLeadingImageTrailingConstraint.priority =
        row.leftImage ? LayoutConstraint::required : LayoutConstraint::defaultLow;
    textTrailingCellMarginConstraint.priority =
        row.rightImage ? LayoutConstraint::defaultLow : LayoutConstraint::required;
    textTrailingRightImageConstraint.priority =
        row.rightImage ? LayoutConstraint::required : LayoutConstraint::defaultLow;

    applyColors(content, row.backgroundColor.value_or(rowBackground()));
    setEnabled(row.enabled);
    // Disabled rows also dim their title to 45% opacity, which clean restores to full.
    kit::ui::setAlpha(rowTextLabel_, row.enabled ? 1.0 : 0.45);
    // Lets the table ask sizeHint again, since showing or hiding the detail changes the row
    // height.
    updateGeometry();
    layoutRow();
}

void RowMenuCell::clean() {
    viewModel_.reset();
    rowTextLabel_->setText(QString());
    detailLabel_->setText(QString());
    detailLabel_->hide();
    showSymbol(leftImageView_, std::nullopt, QColor());
    showSymbol(rightImageView_, std::nullopt, QColor());
    textLeadingCellMarginConstraint.priority = LayoutConstraint::required;
    textLeadingImageTrailingConstraint.priority = LayoutConstraint::defaultLow;
    textTrailingCellMarginConstraint.priority = LayoutConstraint::required;
    textTrailingRightImageConstraint.priority = LayoutConstraint::defaultLow;
    applyColors(labelColor(), rowBackground());
    setEnabled(true);
    kit::ui::setAlpha(rowTextLabel_, 1.0);
    layoutRow();
}

void RowMenuCell::applyColors(const QColor& content, const QColor& background) {
    setTextColor(rowTextLabel_, content);
    kit::ui::setBackgroundColor(this, background);
}

QSize RowMenuCell::sizeHint() const {
    // isVisibleTo gives the right height even while the cell itself is not yet shown.
    return {320, detailLabel_->isVisibleTo(this) ? kHeightWithDetail : kHeight};
}

void RowMenuCell::resizeEvent(QResizeEvent* event) {
    CleanCell::resizeEvent(event);
    layoutRow();
}

// The images sit at the cell margins; the title's edges follow whichever constraint holds.
void RowMenuCell::layoutRow() {
    const int middle = height() / 2;
    leftImageView_->move(kMargin, middle - kImageHeight / 2);
    rightImageView_->move(width() - kMargin - kImageWidth, middle - kImageHeight / 2);

    // The higher priority of each pair wins; right() + 1 is the image's left edge plus
    // kImageWidth, so the title starts kImageSpacing past the image.
    const int leading =
        textLeadingImageTrailingConstraint.priority > textLeadingCellMarginConstraint.priority
            ? leftImageView_->geometry().right() + 1 + kImageSpacing
            : kMargin;
    const int trailing =
        textTrailingRightImageConstraint.priority > textTrailingCellMarginConstraint.priority
            ? rightImageView_->geometry().left() - kImageSpacing
            : width() - kMargin;
    // Clamped at zero so a cell narrower than its margins and images gives no negative width.
    const int textWidth = std::max(0, trailing - leading);
    const int titleHeight = rowTextLabel_->sizeHint().height();
    if (detailLabel_->isVisibleTo(this)) {
        const int detailHeight = detailLabel_->sizeHint().height();
        // Title, a 2 px gap and the detail are centred as one block: in a 40 px row with a 20 px
        // title and a 16 px detail, top is 20 − (20+2+16)/2 = 1.
        const int top = middle - (titleHeight + 2 + detailHeight) / 2;
        rowTextLabel_->setGeometry(leading, top, textWidth, titleHeight);
        detailLabel_->setGeometry(leading, top + titleHeight + 2, textWidth, detailHeight);
        // A long list of folders ends in an ellipsis rather than under the image.
        const QString detail = viewModel_ && viewModel_->detail
                                   ? QString::fromStdString(*viewModel_->detail)
                                   : QString();
        // Elided from the stored full text each time, never from the label's current text, so a
        // wider cell shows the whole list again.
        detailLabel_->setText(
            detailLabel_->fontMetrics().elidedText(detail, Qt::ElideMiddle, textWidth));
    } else {
        rowTextLabel_->setGeometry(leading, middle - titleHeight / 2, textWidth, titleHeight);
    }
}
