/*
 * Builds one screen combining the kit's controls and renders it through Gallery, checking the file
 * count and the pale red of a disabled button. PlaceCell and place make the table's rows,
 * SwatchCell is filled by its configure lambda, and CardSample paints a card with continuous
 * corners. ControlsController lays everything out in one column in loadView and, once the view
 * appears, opens the swipe actions of one row so they show in the images.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AnimationView.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/Effects.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Shapes.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// A row like the places list: a symbol, two lines of text and a disclosure chevron.
class PlaceCell : public Cell {
public:
    // The labels are parented to the cell, which owns them, and are created in declaration order.
    PlaceCell() : icon(new QLabel(this)), title(new QLabel(this)), chevron(new QLabel(this)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(icon);
        row->addWidget(title, 1);
        row->addWidget(chevron);
        title->setFont(systemFont(17));
        // The chevron is fixed at creation; only the icon and title change per row.
        chevron->setPixmap(tintedSymbolImage("chevron.right", namedColor("systemGray3"), 14)
                               .pixmap(QSize(17, 17)));
    }
    QLabel* icon;
    QLabel* title;
    QLabel* chevron;
};

// The name is both the item's string and its title; the configure lambda copies the pointers and
// the tint, which stays valid because only string literals are passed. The same string later picks
// the row whose actions are shown.
Item place(const char* name, const char* symbol, const QColor& tint) {
    return Item::make<PlaceCell>(QString::fromUtf8(name), [=](PlaceCell& cell) {
        cell.icon->setPixmap(tintedSymbolImage(symbol, tint, 20).pixmap(QSize(24, 24)));
        cell.title->setText(QString::fromUtf8(name));
    });
}

// Has no content of its own; its background colour is set by the item's configure lambda.
class SwatchCell : public Cell {};

// One screen with every control of the kit, the way the editing screens combine them.
// A card with continuous corners, stroked as the photo cards are.
class CardSample : public QWidget {
public:
    explicit CardSample(QWidget* parent) : QWidget(parent) { setFixedSize(54, 54); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 so the 2-pixel stroke, centred on the path, stays inside the 54-pixel widget.
        const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10);
        painter.fillPath(card, namedColor("systemBlue"));
        painter.strokePath(card, QPen(namedColor("StrokeLine"), 2));
    }
};

class ControlsController : public ViewController {
public:
    void loadView() override {
        auto* view = new QWidget;
        setBackgroundColor(view, namedColor("White View Background"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);

        auto* heading = new QLabel(QStringLiteral("ADJUST"), view);
        heading->setFont(systemFont(18, FontWeight::semibold));
        column->addWidget(heading);
        column->addWidget(new SegmentedControl(testing::strings({"Location", "Date"}), view));
        auto* picker = new CompactDatePicker(view);
        // A fixed date keeps the rendered images the same on every run.
        picker->setDateTime(QDateTime(QDate(2023, 8, 14), QTime(18, 42)));
        column->addWidget(picker);

        auto* edit = new Button("mappin.and.ellipse", QStringLiteral("Edit location"), view);
        edit->setTintColor(Qt::white);
        edit->setBackgroundColor(namedColor("AccentColor"));
        edit->setMinimumHeight(52);
        column->addWidget(edit);
        auto* strip =
            new Button("location.slash.circle", QStringLiteral("Duplicate without location"), view);
        strip->setTintColor(Qt::white);
        strip->setBackgroundColor(namedColor("systemRed"));
        strip->setMinimumHeight(52);
        // Disabled, so it is drawn in the faded red the test looks for.
        strip->setEnabled(false);
        column->addWidget(strip);

        auto* symbols = new QGridLayout;
        int index = 0;
        for (const QString& name : symbolNames()) {
            auto* label = new QLabel(view);
            label->setPixmap(tintedSymbolImage(name.toStdString(), namedColor("label"), 22)
                                 .pixmap(QSize(28, 28)));
            label->setToolTip(name);
            // Nine symbols per row: index 10 lands in row 1, column 1.
            symbols->addWidget(label, index / 9, index % 9);
            ++index;
        }
        column->addLayout(symbols);

        auto* busy = new QHBoxLayout;
        auto* spinner = new ActivityIndicator(ActivityIndicator::Style::large, view);
        spinner->startAnimating();
        busy->addWidget(spinner);
        auto* done = new AnimationView(view);
        done->loadNamed(QStringLiteral("Animation_Done"));
        done->setFixedSize(80, 80);
        done->play();
        busy->addWidget(done);
        auto* placeholder = new QLabel(QStringLiteral("..."), view);
        placeholder->setFont(systemFont(28, FontWeight::bold));
        placeholder->setGraphicsEffect(new ShimmerEffect);
        busy->addWidget(placeholder);
        busy->addWidget(new CardSample(view));
        auto* count = new QLabel(QStringLiteral("25"), view);
        count->setFont(systemFont(24, FontWeight::semibold, FontDesign::rounded));
        busy->addWidget(count);
        busy->addStretch(1);
        column->addLayout(busy);

        auto* table = new TableView(view);
        Item favourite = place("Lisbon, Portugal", "star.fill", QColor::fromRgbF(1, 0.84, 0));
        favourite.trailingActions = {
            {SwipeAction::Style::destructive, {}, "trash", {}, {}},
            {SwipeAction::Style::normal, {}, "star", namedColor("systemOrange"), {}}};
        // Two sections of rows; the second passes std::nullopt where the first has a sentence of
        // text.
        table->setSections(
            {{QStringLiteral("recent"),
              QStringLiteral("Recent places"),
              QStringLiteral("Places you gave photos recently."),
              {favourite, place("Porto, Portugal", "star", namedColor("TextSecondary")),
               place("Sintra, Portugal", "mappin", namedColor("systemRed"))}},
             {QStringLiteral("more"),
              QStringLiteral("More"),
              std::nullopt,
              {place("Share the app", "square.and.arrow.up", namedColor("AccentColor")),
               place("Turn off location", "location.slash", namedColor("AccentColor"))}}});
        // Kept so viewDidAppear can open the row's swipe actions.
        table_ = table;
        column->addWidget(table, 1);

        auto* grid = new CollectionView(view);
        grid->setItemSize(QSize(56, 56));
        grid->setSpacing(2);
        // Two rows of 56-point swatches with 2 points between them: 56 * 2 + 2 = 114.
        grid->setFixedHeight(114);
        std::vector<Item> swatches;
        for (const char* colour : {"systemRed", "systemOrange", "systemYellow", "systemGreen",
                                   "systemBlue", "systemGray", "AccentColor", "StrokeLine"}) {
            swatches.push_back(Item::make<SwatchCell>(
                QString::fromUtf8(colour),
                [colour](SwatchCell& cell) { setBackgroundColor(&cell, namedColor(colour)); }));
        }
        grid->setSections({{QStringLiteral("swatches"), std::nullopt, std::nullopt, swatches}});
        column->addWidget(grid);
        setView(view);
    }
    void viewDidAppear(bool) override {
        // Stays a no-op if the view was never loaded.
        if (table_) table_->showTrailingActions(QStringLiteral("Lisbon, Portugal"));
    }

private:
    TableView* table_ = nullptr;
};

TEST(LookGallery, RendersEveryControlAtBothSizes) {
    Gallery gallery;
    // The builder makes a fresh window for each size Gallery asks for.
    gallery.addScreen(QStringLiteral("kit-controls"), [](QSize size) {
        auto window = std::make_unique<Window>();
        window->resize(size);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setRootViewController(std::make_shared<ControlsController>());
        window->makeKeyAndVisible();
        return window;
    });
    const QString out = QStringLiteral(LUMORA_LOOK_GALLERY_DIR);
    QDir(out).removeRecursively();
    QStringList written;
    QString error;
    ASSERT_TRUE(gallery.render(out, &written, &error)) << error.toStdString();
    // One screen at two sizes gives two files; the first one is read as the phone image.
    ASSERT_EQ(written.size(), 2);
    const QImage phone(written.value(0));
    ASSERT_FALSE(phone.isNull());
    // The red of the disabled button is drawn at half strength on the white background.
    bool sawPaleRed = false;
    // Scans a column at a quarter of the width, every second row, and stops at the first match.
    for (int y = 0; y < phone.height() && !sawPaleRed; y += 2) {
        const QColor pixel = phone.pixelColor(phone.width() / 4, y);
        // Strong red with green between 140 and 190 is the disabled red mixed with the white
        // behind it.
        sawPaleRed = pixel.red() > 240 && pixel.green() > 140 && pixel.green() < 190;
    }
    EXPECT_TRUE(sawPaleRed);
}

}  // namespace
}  // namespace kit::ui
