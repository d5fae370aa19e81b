/*
 * Builds and fills a usage-list row: a map snapshot, up to three address lines and a star button
 * sit in one horizontal row, with a tinted card behind the content when the row's place is
 * selected. setCellModel runs reset first, then copies the model's text, snapshot, favourite and
 * selection marks into the subviews and connects the star's click to the model's toggleFavorite
 * closure. That connection is put in the reuse bag as a disposable, so when reset or
 * prepareForReuse clears the bag, the old closure is detached before a new model is attached.
 * resizeEvent keeps the selection card sized to the row and stacked below the content.
 */
#include "lumora/Scenes/Location/List/LocationUsageCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Strings.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/Location/List/MapSnapshotImageView.h"
#include "lumora/Scenes/Location/List/SymbolImageView.h"

namespace {

// Leading margin before the snapshot.
constexpr int kSideInset = 16;
// Side of the square star button. The star symbol inside it is drawn at kStarPointSize.
constexpr int kStarSide = 44;
constexpr double kStarPointSize = 22;

// Keeps its whole text but draws it in at most `maxLines` lines, breaking between words and
// ending what still does not fit with an ellipsis, so a long address never pushes the star out
// of the row.
class LineLabel : public QLabel {
public:
    // The colour is a named-colour key. It is resolved through namedColor each time the label
    // paints.
    LineLabel(double fontSize, kit::ui::FontWeight weight, const char* colour, int maxLines,
              QWidget* parent)
        : QLabel(parent), colour_(colour), maxLines_(maxLines) {
        setFont(kit::ui::systemFont(fontSize, weight));
        setTextFormat(Qt::PlainText);
        // Not fixed in height: a fixed policy would cap a wrapped line at one line's height.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        // Only multi-line labels report height-for-width. The layout can then give line one two
        // lines' height when its text wraps.
        policy.setHeightForWidth(maxLines > 1);
        setSizePolicy(policy);
        // The row takes the clicks, not the text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // A width of 1 means the label never claims width of its own. The row's layout decides the
    // width, and the text is wrapped and elided to whatever it gets.
    QSize sizeHint() const override { return {1, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    // The line count for this width times one line's height. For example, a two-line label whose
    // text needs wrapping at this width returns twice the font height; otherwise it returns one
    // line's height.
    int heightForWidth(int width) const override {
        return static_cast<int>(lines(width).size()) * fontMetrics().height();
    }

protected:
    // Painted here instead of by QLabel, so the wrapped and elided lines from lines() are what
    // actually shows.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(kit::ui::namedColor(colour_));
        painter.setFont(font());
        const int lineHeight = fontMetrics().height();
        const QStringList shown = lines(width());
        // Centred in the height the layout gave.
        int y = (height() - static_cast<int>(shown.size()) * lineHeight) / 2;
        for (const QString& line : shown) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += lineHeight;
        }
    }

private:
    // Splits the text for a width. While fewer than maxLines - 1 lines are taken and the rest is
    // still too wide, it takes the longest prefix ending before a space that fits, then continues
    // after that space. The final line is whatever remains, elided on the right. With maxLines 1
    // the loop never runs, so the whole text is simply elided.
    QStringList lines(int width) const {
        const QFontMetrics metrics = fontMetrics();
        QString rest = text();
        QStringList result;
        while (static_cast<int>(result.size()) < maxLines_ - 1 &&
               metrics.horizontalAdvance(rest) > width) {
            // The longest run of whole words that fits; a single long word is cut instead.
            int cut = -1;
            // Stops at the first prefix wider than the width, since every later prefix is wider
            // still. A space at index 0 ends the search at once.
            for (int space = rest.indexOf(u' '); space > 0; space = rest.indexOf(u' ', space + 1)) {
                if (metrics.horizontalAdvance(rest.left(space)) > width) break;
                cut = space;
            }
            // No word boundary fits, so wrapping stops and the remainder goes to the final elided
            // line.
            if (cut <= 0) break;
            result << rest.left(cut);
            // Skips the space itself, so the next line does not start with it.
            rest = rest.mid(cut + 1);
        }
        result << metrics.elidedText(rest, Qt::ElideRight, width);
        return result;
    }

    const char* colour_;
    int maxLines_;
};

// The selected row's tinted card behind its content.
class SelectionBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The 0.75 inset is half the 1.5 pen width, so the outline's stroke lies wholly inside the
    // widget. The fill is the accent colour at 12% opacity, and the outline is the full accent.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = kit::ui::namedColor("AccentColor");
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const QPainterPath card = kit::ui::continuousRoundedRect(box, 12);
        painter.fillPath(card, fill);
        painter.setPen(QPen(accent, 1.5));
        painter.drawPath(card);
    }
};

// Looks up the localized string for the key and converts it for Qt.
QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

}  // namespace

// The selection card is created before the content and kept lowered in resizeEvent. Like the
// snapshot and the star symbol, it ignores the mouse, so clicks reach the row or the button.
LocationUsageCell::LocationUsageCell(QWidget* parent) : kit::ui::Cell(parent) {
    // The whole row is clickable and selects its place.
    setCursor(Qt::PointingHandCursor);
    selectionView_ = new SelectionBackground(this);
    selectionView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(this);
    // Top and bottom padding of 8 around the 80-point snapshot matches sizeHint's height of 96.
    row->setContentsMargins(kSideInset, kVerticalPadding, kTrailingActionsWidth, kVerticalPadding);
    row->setSpacing(12);

    mapSnapshotImageView_ = new MapSnapshotImageView(this);
    mapSnapshotImageView_->setFixedSize(kSnapshotSide, kSnapshotSide);
    mapSnapshotImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mapSnapshotImageView_);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Stretches above and below the labels centre the visible lines vertically in the row.
    lines->addStretch(1);
    lineOne_ = new LineLabel(16, kit::ui::FontWeight::semibold, "label", 2, this);
    lineTwo_ = new LineLabel(14, kit::ui::FontWeight::regular, "TextSecondary", 1, this);
    lineThree_ = new LineLabel(14, kit::ui::FontWeight::regular, "TextSecondary", 1, this);
    lines->addWidget(lineOne_);
    lines->addWidget(lineTwo_);
    lines->addWidget(lineThree_);
    lines->addStretch(1);
    // Stretch factor 1 gives the text column all the width the snapshot and the star leave.
    row->addLayout(lines, 1);

    markFavoriteButton_ = new kit::ui::Button(this);
    markFavoriteButton_->setFixedSize(kStarSide, kStarSide);
    // The symbol view fills the button and ignores the mouse, so clicks land on the button.
    markFavoriteImageView_ = new SymbolImageView(kStarPointSize, markFavoriteButton_);
    markFavoriteImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    markFavoriteImageView_->setGeometry(markFavoriteButton_->rect());
    row->addWidget(markFavoriteButton_);

    // Starts the row in its empty, unselected, un-starred state.
    reset();
}

void LocationUsageCell::setCellModel(LocationUsageCellViewModel model) {
    reset();
    cellModel_ = std::move(model);
    const LocationUsageCellViewModel& shown = *cellModel_;
    lineOne_->setText(QString::fromStdString(shown.line1));
    // An absent line gets empty text and is hidden, so it takes no height in the column.
    lineTwo_->setText(QString::fromStdString(shown.line2.value_or(std::string())));
    lineTwo_->setVisible(shown.line2.has_value());
    lineThree_->setText(QString::fromStdString(shown.line3.value_or(std::string())));
    lineThree_->setVisible(shown.line3.has_value());
    mapSnapshotImageView_->setImage(shown.mapSnapshot);
    if (shown.isFavorite)
        markFavoriteImageView_->setSymbol("star.fill", favoriteColor());
    else
        markFavoriteImageView_->setSymbol("star", kit::ui::namedColor("TextSecondary"));
    markFavoriteButton_->setToolTip(
        text(shown.isFavorite ? "REMOVE_FROM_FAVORITES" : "ADD_TO_FAVORITES"));
    selectionView_->setVisible(shown.isSelected);

    // The closure is copied into the lambda, so the connection does not depend on cellModel_,
    // which reset clears.
    auto toggle = shown.toggleFavorite;
    // The button is the receiver context, so the connection also ends if the button is destroyed.
    const auto connection = QObject::connect(markFavoriteButton_, &QAbstractButton::clicked,
                                             markFavoriteButton_, [toggle] {
                                                 if (toggle) toggle();
                                             });
    rx::Disposable([connection] { QObject::disconnect(connection); }).disposed(reuseBag());
}

// Runs the base reuse handling, then empties the row.
void LocationUsageCell::prepareForReuse() {
    kit::ui::Cell::prepareForReuse();
    reset();
}

// Clears the bag first, which disconnects the star from the previous model's closure. It then
// restores the blank row's texts, symbol, tooltip and hidden card.
void LocationUsageCell::reset() {
    reuseBag().clear();
    cellModel_.reset();
    mapSnapshotImageView_->setImage(std::nullopt);
    lineOne_->setText(QString());
    lineTwo_->setText(QString());
    lineThree_->setText(QString());
    markFavoriteImageView_->setSymbol("star", kit::ui::namedColor("TextSecondary"));
    markFavoriteButton_->setToolTip(text("ADD_TO_FAVORITES"));
    selectionView_->hide();
}

// Height is 80 + 2 × 8 = 96. Width 320 is only a default; the list sets the real width.
QSize LocationUsageCell::sizeHint() const {
    return {320, kSnapshotSide + 2 * kVerticalPadding};
}

void LocationUsageCell::resizeEvent(QResizeEvent* event) {
    kit::ui::Cell::resizeEvent(event);
    // The card is inset 8 at the sides and 3 at top and bottom. lower keeps it beneath the widgets
    // created after it.
    selectionView_->setGeometry(rect().adjusted(8, 3, -8, -3));
    selectionView_->lower();
}
