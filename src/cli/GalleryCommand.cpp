/*
 * Implements the gallery subcommand: it starts a QApplication on the offscreen platform, registers
 * named screen builders with a Gallery, renders them into the output folder and prints each path
 * written. Each builder makes a window of a requested size from the app's storyboard and may then
 * drive it into a state, such as an edge sheet, an alert or the finish screen presented over the
 * top-most controller. The other screens come from helpers that share one SampleLibrary, and map
 * renderings are added only when no prefix narrows the set.
 */
#include "GalleryCommand.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "di/Container.h"
#include "gallery/EditingScreens.h"
#include "gallery/LocationListScreens.h"
#include "gallery/LocationPhotosScreens.h"
#include "gallery/LocationScreens.h"
#include "gallery/SampleLibrary.h"
#include "gallery/SettingsScreens.h"
#include "kit/maps/view/MapGallery.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DesktopAppearance.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Models/EditScope.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Routing/PopFromEdgeSegue.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"

namespace {

using kit::ui::Gallery;
using kit::ui::ViewController;
using kit::ui::ViewControllerPtr;

// Stands in for the screens that will open as edge sheets: a plain card with a heading and a
// few rows, enough to see the sheet's extent against the dimmed screen.
class SampleSheetController : public ViewController {
public:
    // Keeps the heading and rows until loadView builds the widgets from them.
    SampleSheetController(QString heading, QStringList rows)
        : heading_(std::move(heading)), rows_(std::move(rows)) {}

protected:
    // Builds the widgets when the view is first needed; the layout and labels are children of the
    // view, so Qt deletes them with it. The heading is 20 px bold, rows 17 px, and the trailing
    // stretch keeps the rows at the top.
    void loadView() override {
        auto* view = new QWidget;
        kit::ui::setBackgroundColor(view, kit::ui::namedColor("tertiarySystemBackground"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        auto* heading = new QLabel(heading_, view);
        QFont font = heading->font();
        font.setPixelSize(20);
        font.setBold(true);
        heading->setFont(font);
        column->addWidget(heading);
        for (const QString& row : rows_) {
            auto* label = new QLabel(row, view);
            QFont rowFont = label->font();
            rowFont.setPixelSize(17);
            label->setFont(rowFont);
            column->addWidget(label);
        }
        column->addStretch(1);
        setView(view);
    }

private:
    QString heading_;
    QStringList rows_;
};

using State = std::function<void(const ViewControllerPtr& top, QSize windowSize)>;

// The app's initial screen from its storyboard in a window of the requested size, then brought
// into `state` from its top-most controller.
Gallery::Builder appScreen(AppDelegate& delegate, State state) {
    // Captures the delegate by reference and the state by copy; runGallery declares the delegate
    // before the gallery, so the delegate outlives every call of this builder.
    return [&delegate, state](QSize size) -> std::unique_ptr<kit::ui::Window> {
        auto window = gallery::appWindow(delegate, size);
        // With no state or no window the window is returned as built; shared_from_this needs the
        // top controller to be owned by a shared_ptr already.
        if (window && state) {
            if (ViewController* top = kit::ui::topViewController(window->rootViewController()))
                state(top->shared_from_this(), size);
        }
        return window;
    };
}

// Segue is built from an identifier, the presenting controller and the sheet; preferred maps the
// window size to the sheet's preferred size, and each run makes a new sheet, so every rendered
// size gets its own.
template <class Segue>
State edgeSheet(QString heading, QStringList rows, std::function<QSize(QSize window)> preferred) {
    return [=](const ViewControllerPtr& top, QSize windowSize) {
        auto sheet = std::make_shared<SampleSheetController>(heading, rows);
        sheet->setPreferredContentSize(preferred(windowSize));
        std::make_shared<Segue>(QStringLiteral("gallerySheet"), top, sheet)->perform();
    };
}

void addAppScreens(Gallery& gallery, AppDelegate& delegate) {
    // An empty State renders the storyboard's initial screen untouched.
    gallery.addScreen(QStringLiteral("root"), appScreen(delegate, {}));
    gallery.addScreen(
        QStringLiteral("sheet-top"),
        appScreen(delegate, edgeSheet<PresentFromTopSegue>(
                                QStringLiteral("Search"),
                                {QStringLiteral("Lisbon, Portugal"), QStringLiteral("Porto")},
                                [](QSize) { return QSize(0, 260); })));
    gallery.addScreen(QStringLiteral("sheet-bottom"),
                      appScreen(delegate, edgeSheet<PresentFromBottomSegue>(
                                              QStringLiteral("Choose a date"),
                                              {QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                               QStringLiteral("Pick a date…")},
                                              [](QSize) { return QSize(0, 320); })));
    // At most 320 wide and three quarters of a narrower window: a 360-wide window gives 270, a
    // 1280-wide one 320; the height is always 420.
    gallery.addScreen(
        QStringLiteral("sheet-right"),
        appScreen(delegate,
                  edgeSheet<PresentFromRightSegue>(
                      QStringLiteral("Albums"),
                      {QStringLiteral("All Photos"), QStringLiteral("Favourites"),
                       QStringLiteral("Screenshots")},
                      [](QSize window) { return QSize(qMin(320, window.width() * 3 / 4), 420); })));
    // Two actions, Cancel and a destructive Remove, on an alert presented animated over the top
    // controller.
    gallery.addScreen(
        QStringLiteral("alert"), appScreen(delegate, [](const ViewControllerPtr& top, QSize) {
            auto alert = std::make_shared<kit::ui::AlertController>(
                QStringLiteral("Remove location?"),
                QStringLiteral("The selected photos lose their location."));
            alert->addAction({QStringLiteral("Cancel"), kit::ui::AlertActionStyle::cancel, {}});
            alert->addAction(
                {QStringLiteral("Remove"), kit::ui::AlertActionStyle::destructive, {}});
            top->present(alert, true);
        }));
}

// The finish screen presented over the root, as the editor opens it after an edit.
State finishScreen(AppDelegate& delegate, EditType edit) {
    // The configuration for this edit is registered in the delegate's container before the
    // storyboard is loaded from that container; when loading fails the reason is printed and the
    // window keeps its root screen.
    return [&delegate, edit](const ViewControllerPtr& top, QSize) {
        auto container = delegate.dependencyContainer();
        container->registerInstance(std::make_shared<FinishViewModel::Configuration>(
            FinishViewModel::Configuration{edit, {}, {}}));
        QString error;
        auto storyboard = loadAppStoryboard(container.get(), &error);
        if (!storyboard) {
            std::fprintf(stderr, "lumora: %s\n", qPrintable(error));
            return;
        }
        top->present(storyboard->instantiateViewController(QStringLiteral("Finish")), true);
    };
}

void addFinishScreens(Gallery& gallery, AppDelegate& delegate) {
    // One finish screen per kind of edit: location update, date update and a copy without
    // location.
    gallery.addScreen(
        QStringLiteral("finish-location"),
        appScreen(delegate, finishScreen(delegate, EditType::update(EditScope::location))));
    gallery.addScreen(
        QStringLiteral("finish-date"),
        appScreen(delegate, finishScreen(delegate, EditType::update(EditScope::date))));
    gallery.addScreen(QStringLiteral("finish-copy"),
                      appScreen(delegate, finishScreen(delegate, EditType::deleteLocation())));
}

}  // namespace

int runGallery(int argc, char** argv) {
    // --dark renders every screen as a desktop in dark mode shows it.
    bool dark = false;
    // --dark is recognised only as the first argument; shifting argv leaves argv[1] as OUTDIR and
    // argv[2] as the optional prefix in both cases, with "--dark" becoming argv[0].
    if (argc > 1 && std::string_view(argv[1]) == "--dark") {
        dark = true;
        --argc;
        ++argv;
    }
    // Exit 2 is kExitUsage: no output folder was given.
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumora gallery [--dark] OUTDIR [NAME-PREFIX]\n");
        return 2;
    }
    // Nothing is shown: without a display the offscreen platform still renders.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps argc and argv for the application's lifetime; both are this function's parameters,
    // so they last as long as app.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    const QString outputDirectory = QString::fromLocal8Bit(argv[1]);
    // Timers run on the main thread as in the app; the captures come before any of them fires.
    rx::setMainScheduler(rx::MainThreadScheduler::instance());
    kit::ui::applyAppearance(dark ? kit::ui::Appearance::dark : kit::ui::Appearance::light);

    // Settings, indexes and photos of its own: the gallery never touches the user's.
    gallery::SampleLibrary samples;
    // A library without its folder stops before any screen is added; exit 1 is kExitFailed.
    if (!samples.isValid()) {
        std::fprintf(stderr, "lumora: cannot create a temporary folder\n");
        return 1;
    }
    // Declared before the gallery so it outlives the builders that refer to it.
    AppDelegate delegate;
    Gallery gallery;
    addAppScreens(gallery, delegate);
    gallery::addEditingScreens(gallery, samples);
    gallery::addLocationScreens(gallery, samples);
    gallery::addLocationListScreens(gallery, samples);
    gallery::addLocationPhotosScreens(gallery, samples);
    gallery::addSettingsScreens(gallery, samples);
    addFinishScreens(gallery, delegate);
    // A prefix renders only the screens it names, and no map types.
    const QString prefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Keeps screens whose names begin with the prefix: "sheet-" keeps sheet-top, sheet-bottom and
    // sheet-right.
    if (!prefix.isEmpty()) gallery.keepScreensStartingWith(prefix);
    QStringList written;
    QString error;
    // On failure nothing is printed but the error, and the map gallery is rendered only after
    // every screen was written.
    if (!gallery.render(outputDirectory, &written, &error)) {
        std::fprintf(stderr, "lumora: %s\n", qPrintable(error));
        return 1;
    }
    if (prefix.isEmpty()) written += kit::maps::renderMapGallery(outputDirectory);
    // Paths go to standard output one per line, leaving messages on standard error.
    for (const QString& path : written) std::printf("%s\n", qPrintable(path));
    return 0;
}
