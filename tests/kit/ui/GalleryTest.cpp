/*
 * Renders the screens of a sample storyboard to PNG files through Gallery, then checks the files'
 * count, logical sizes and a few pixels. sampleStoryboard loads the JSON storyboard and registers
 * the sample controllers and the bottom-sheet segue under the class names it can instantiate.
 * sample wraps that in a Gallery::Builder that builds a fresh window at the requested size and
 * then puts its first screen into a state. The test adds three screens and expects two images for
 * each.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit::ui {
namespace {

// A list with section headers, standing in for the table screens.
class SampleListController : public ViewController {
public:
    // Each header becomes a grey 13-pixel item followed by its rows as 17-pixel items, all 44
    // pixels tall, in the order of the sections below.
    void loadView() override {
        auto* list = new QListWidget;
        list->setFrameShape(QFrame::NoFrame);
        const std::vector<std::pair<const char*, std::vector<const char*>>> sections = {
            {"RECENT PLACES", {"Lisbon, Portugal", "Porto, Portugal", "Sintra, Portugal"}},
            {"ALBUMS", {"All Photos", "Favourites", "Screenshots", "Holiday 2023"}},
        };
        for (const auto& [header, rows] : sections) {
            auto* item = new QListWidgetItem(QString::fromUtf8(header), list);
            // NoItemFlags leaves headers unselectable and disabled, so only the rows behave as
            // cells.
            item->setFlags(Qt::NoItemFlags);
            item->setForeground(QColor(0x6D, 0x6D, 0x72));
            QFont font = item->font();
            font.setPixelSize(13);
            item->setFont(font);
            item->setSizeHint(QSize(0, 44));
            for (const char* row : rows) {
                auto* cell = new QListWidgetItem(QString::fromUtf8(row), list);
                QFont cellFont = cell->font();
                cellFont.setPixelSize(17);
                cell->setFont(cellFont);
                cell->setSizeHint(QSize(0, 44));
            }
        }
        // The list becomes this controller's view.
        setView(list);
    }
    void viewDidLoad() override {
        setTitle(QStringLiteral("Places"));
        // The bar items carry only titles; their empty fields leave them with no action, which is
        // enough for an image.
        navigationItem().setRightBarButtonItem({QStringLiteral("Edit"), {}, {}});
        navigationItem().setLeftBarButtonItem({QStringLiteral("Settings"), {}, {}});
    }
};

// A white sheet with a bold heading pinned to the top centre; its white background is what the
// test reads near the bottom of the sheet image.
class SampleSheetController : public ViewController {
public:
    void loadView() override {
        auto* view = new QWidget;
        setBackgroundColor(view, Qt::white);
        auto* column = new QVBoxLayout(view);
        auto* label = new QLabel(QStringLiteral("Choose a date"), view);
        QFont font = label->font();
        font.setPixelSize(20);
        font.setBold(true);
        label->setFont(font);
        column->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignTop);
        setView(view);
    }
};

// Returns nullptr, after a non-fatal failure, when the file cannot be loaded, so each builder
// yields no window instead of aborting the test. The registrations bind the class names the
// storyboard may ask for to factories, so they precede any instantiation.
std::shared_ptr<Storyboard> sampleStoryboard() {
    QString error;
    auto board = Storyboard::fromFile(
        QStringLiteral(LUMORA_SOURCE_DIR "/resources/ui/gallery-sample.json"), &error);
    if (!board) {
        // ADD_FAILURE rather than ASSERT, because gtest's fatal assertions only compile in
        // functions returning void.
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    board->registerControllerClass(QStringLiteral("SampleListController"),
                                   [] { return std::make_shared<SampleListController>(); });
    board->registerControllerClass(QStringLiteral("SampleSheetController"),
                                   [] { return std::make_shared<SampleSheetController>(); });
    board->registerSegueClass(QStringLiteral("BottomSheetSegue"),
                              [](const QString& id, ViewControllerPtr s, ViewControllerPtr d) {
                                  return std::make_shared<testing::BottomSheetSegue>(id, s, d);
                              });
    return board;
}

// Builds the sample's root in a shown window, then applies `state` to its first screen.
Gallery::Builder sample(std::function<void(ViewController& home)> state) {
    // `state` is captured by value because the builder runs later, inside Gallery::render. Each
    // call loads its own storyboard, so screens and sizes never share controllers.
    return [state](QSize size) -> std::unique_ptr<Window> {
        auto board = sampleStoryboard();
        if (!board) return nullptr;
        auto window = std::make_unique<Window>();
        window->resize(size);
        // The window can be shown and laid out without appearing on screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto root = board->instantiateInitialViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The state is applied only when the initial controller is a NavigationController; any
        // other root is rendered untouched.
        auto* nav = dynamic_cast<NavigationController*>(root.get());
        if (state && nav) state(*nav->topViewController());
        return window;
    };
}

TEST(GalleryTest, RendersTheSampleStoryboardAtBothSizes) {
    Gallery gallery;
    gallery.addScreen(QStringLiteral("sample-list"), sample({}));
    gallery.addScreen(QStringLiteral("sample-sheet"), sample([](ViewController& home) {
                          home.performSegue(QStringLiteral("toSheet"));
                      }));
    gallery.addScreen(
        QStringLiteral("sample-alert"), sample([](ViewController& home) {
            auto alert = std::make_shared<AlertController>(
                QStringLiteral("Remove location?"),
                QStringLiteral("The selected photos lose their location."));
            alert->addAction({QStringLiteral("Cancel"), AlertActionStyle::cancel, {}});
            alert->addAction({QStringLiteral("Remove"), AlertActionStyle::destructive, {}});
            home.present(alert, true);
        }));
    const QString out = QStringLiteral(LUMORA_GALLERY_DIR);
    // Cleared first so the directory holds only this run's images.
    QDir(out).removeRecursively();
    QStringList written;
    QString error;
    ASSERT_TRUE(gallery.render(out, &written, &error)) << error.toStdString();
    // Three screens at two sizes each give six files.
    ASSERT_EQ(written.size(), 6);

    for (const QString& path : written) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        // The file name carries the size, so "390x844" marks the phone image and every other file
        // is the desktop one.
        const bool phone = path.contains(QStringLiteral("390x844"));
        // Dividing by the device pixel ratio compares logical sizes, so a high-DPI render still
        // matches the Gallery constants.
        EXPECT_EQ(image.size() / image.devicePixelRatio(),
                  phone ? Gallery::kPhoneSize : Gallery::kDesktopSize);
    }
    // The sheet's screen is dimmed beneath it and the sheet's white fills the bottom 300 points.
    const QImage list(QDir(out).filePath(QStringLiteral("sample-list-390x844.png")));
    const QImage sheet(QDir(out).filePath(QStringLiteral("sample-sheet-390x844.png")));
    const QPoint inList(200, 300);
    // The same point must be at least 30 grey levels darker once the sheet is presented, which is
    // the dimming behind it.
    EXPECT_LT(qGray(sheet.pixel(inList)), qGray(list.pixel(inList)) - 30);
    // 20 points above the bottom edge of the 844-tall phone image lies inside the sheet.
    EXPECT_EQ(sheet.pixel(200, 844 - 20), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace kit::ui
