/*
 * Builds the gallery's editing screens, each as a builder that creates a fresh app window
 * offscreen and drives it into one state. The editor screens swap in a preview view model, send
 * store actions and then wait for the expected image count. The grid screens open the photo
 * library from the editor, wait for a screen-specific readiness test, and may then go one step
 * further. When any wait fails, a warning is printed but the window is still returned.
 */
#include "gallery/EditingScreens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <cstdio>
#include <functional>

#include "di/Container.h"
#include "gallery/ForwardingPhotoLibrary.h"
#include "gallery/SampleLibrary.h"
#include "gallery/ScreenSupport.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Animation.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Gallery.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TopViewController.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Routing/AppStoryboard.h"
#include "lumora/Scenes/AlbumsList/AlbumsListController.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorPreview.h"
#include "lumora/Scenes/Editor/EditorRouter.h"
#include "lumora/Scenes/Editor/EditorViewModel.h"
#include "lumora/Scenes/PhotoLibrary/PhotoCollectionCell.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryRouter.h"
#include "lumora/Views/ConfirmSelection.h"
#include "rx/VirtualTimeScheduler.h"

namespace gallery {
namespace {

using kit::ui::Gallery;
using Feature = EditorFeature;
using Access = SampleLibrary::Access;

// The editor with thumbnails drawn in code; `steps` bring its store into the state to show.
Gallery::Builder editorScreen(SampleLibrary& library, std::function<void(EditorController&)> steps,
                              std::size_t expectedImages) {
    // The library is captured by reference, which is why the header requires it to outlive the
    // gallery's rendering.
    return [&library, steps, expectedImages](QSize size) -> std::unique_ptr<kit::ui::Window> {
        AppDelegate& app = library.app(Access::whole);
        const auto images = SampleLibrary::thumbnails(25);
        // This is registered on the container before appWindow builds the storyboard's controllers
        // over it, so the editor that is created can resolve a view model backed by these 25
        // thumbnails.
        app.dependencyContainer()->registerFactory<EditorViewModel>(
            di::Scope::perRequest, [images](di::Resolver&) {
                return std::make_shared<EditorViewModel>(
                    EditorViewModel{std::make_shared<EditorPreviewUseCases>(images)});
            });
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        // Without an editor or its store, the window is returned as it is, with no steps and no
        // wait.
        if (!editor || !editor->store()) return window;
        if (steps) steps(*editor);
        // A failed wait only warns; the screen is still captured in whatever state it reached.
        if (!settleUntil([&] { return editor->store()->state().images.size() == expectedImages; }))
            warn("the editor");
        return window;
    };
}

// Sends `count` placeholder assets; each caller passes the same number as expectedImages, so the
// wait in editorScreen matches what was selected.
std::function<void(EditorController&)> select(std::size_t count) {
    return [count](EditorController& editor) {
        editor.store()->send(
            Feature::AssetsSelected{EditorPreviewUseCases::placeholderAssets(count)});
    };
}

// The photo grid over the sample library as the editor opens it; `ready` says when the screen
// shows what it should, `then` may bring it further, `stage` replaces parts of the app first.
Gallery::Builder gridScreen(
    SampleLibrary& library, Access access, std::size_t preselected,
    std::function<bool(PhotoLibraryController&)> ready,
    std::function<void(PhotoLibraryController&, kit::ui::Window&)> then = {},
    std::function<void(di::Container&)> stage = {}) {
    return [&library, access, preselected, ready, then,
            stage](QSize size) -> std::unique_ptr<kit::ui::Window> {
        // Limited access is granted to the "Trips" folder only; the other access levels get the
        // whole sample library.
        AppDelegate& app = access == Access::limited
                               ? library.app(access, {library.folder("Trips")})
                               : library.app(access);
        if (stage) stage(*app.dependencyContainer());
        // With preselected > 0, the newest photos are passed to the segue as already chosen. For
        // example, grid-selection passes 3 and waits for the confirm-selection view.
        const auto chosen =
            preselected > 0 ? newestPhotos(app, preselected) : std::vector<kit::photos::Asset>{};
        auto window = appWindow(app, size);
        EditorController* editor = window ? editorIn(*window) : nullptr;
        if (!editor || !editor->router) return window;
        editor->router->navigate(EditorSegue::toPhotoLibrary({chosen, {}, {}}));
        PhotoLibraryController* grid = nullptr;
        // `grid` is reassigned on every poll, so after the wait it holds the controller that
        // passed `ready`, and `ready` is never called with null.
        const bool shown = settleUntil([&] {
            grid = topIn<PhotoLibraryController>(*window);
            return grid && ready(*grid);
        });
        if (!shown) {
            warn("the photo grid");
            return window;
        }
        if (then) then(*grid, *window);
        return window;
    };
}

// The library, a quarter through indexing the photos it found.
class IndexingUnderWay : public ForwardingPhotoLibrary {
public:
    using ForwardingPhotoLibrary::ForwardingPhotoLibrary;
    // never() keeps the stream open after its single starting value, so the indexing label stays
    // up. That value's 120 of 480 is the quarter named above.
    rx::Observable<kit::photos::IndexingProgress> indexing() const override {
        return rx::Observable<kit::photos::IndexingProgress>::never().startWith({true, 120, 480});
    }
};

// Cells on screen and every thumbnail among them drawn.
bool showsPhotos(PhotoLibraryController& grid) {
    kit::ui::CollectionView* collection = grid.grid();
    // Zero cells or a spinning activity indicator both mean the grid is still loading.
    if (collection->cellCount() == 0 || grid.activity()->isAnimating()) return false;
    for (int i = 0; i < collection->cellCount(); ++i) {
        // Only section 0 is scanned. Cells that are not PhotoCollectionCell are skipped rather
        // than treated as unready.
        auto* cell = dynamic_cast<PhotoCollectionCell*>(collection->cellAt({0, i}));
        if (cell && cell->photoImageView()->showsPlaceholder()) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<kit::ui::Window> appWindow(AppDelegate& delegate, QSize size) {
    QString error;
    auto storyboard = loadAppStoryboard(delegate.dependencyContainer().get(), &error);
    if (!storyboard) {
        std::fprintf(stderr, "lumora: %s\n", qPrintable(error));
        return nullptr;
    }
    auto window = std::make_unique<kit::ui::Window>();
    // The window is visible as far as Qt is concerned, so it lays out and paints, but it never
    // appears on the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    window->setRootViewController(storyboard->instantiateInitialViewController());
    window->makeKeyAndVisible();
    return window;
}

void addEditingScreens(Gallery& gallery, SampleLibrary& library) {
    // With no steps and an expected count of 0, this shows the editor as it opens.
    gallery.addScreen(QStringLiteral("editor-empty"), editorScreen(library, {}, 0));
    gallery.addScreen(QStringLiteral("editor-one-photo"), editorScreen(library, select(1), 1));
    gallery.addScreen(QStringLiteral("editor-25-photos"), editorScreen(library, select(25), 25));
    gallery.addScreen(
        QStringLiteral("editor-date"),
        editorScreen(
            library,
            [](EditorController& editor) {
                select(3)(editor);
                // This switches the edit scope to date after the three photos are selected.
                editor.store()->send(store::binding(&Feature::State::editScope, EditScope::date));
            },
            3));
    gallery.addScreen(
        QStringLiteral("editor-processing"),
        editorScreen(
            library,
            [](EditorController& editor) {
                select(4)(editor);
                // Waiting for all four images first means the duplicate action finds them in the
                // state.
                settleUntil([&] { return editor.store()->state().images.size() == 4; });
                editor.store()->send(Feature::View{Feature::DuplicateWithoutLocation{}});
            },
            4));

    // A copy of more photos than a screen shows: the progress cover, partway through and after
    // Cancel was clicked.
    for (const bool stopping : {false, true}) {
        gallery.addScreen(
            stopping ? QStringLiteral("editor-batch-stopping")
                     : QStringLiteral("editor-batch-progress"),
            editorScreen(
                library,
                [stopping](EditorController& editor) {
                    select(25)(editor);
                    settleUntil([&] { return editor.store()->state().images.size() == 25; });
                    editor.store()->send(Feature::View{Feature::DuplicateWithoutLocation{}});
                    // The preview's copies never end; the cover is shown as if twelve had.
                    editor.store()->send(Feature::BatchProgressed{{12, 25}});
                    // Cancel is sent after the progress, so the stopping cover keeps the 12 of 25
                    // count.
                    if (stopping) editor.store()->send(Feature::View{Feature::CancelBatch{}});
                },
                25));
    }

    gallery.addScreen(QStringLiteral("grid-selection"),
                      gridScreen(library, Access::whole, 3, [](PhotoLibraryController& grid) {
                          return showsPhotos(grid) && grid.confirmSelectionView()->isVisible();
                      }));
    gallery.addScreen(QStringLiteral("grid-limited"),
                      gridScreen(library, Access::limited, 0, [](PhotoLibraryController& grid) {
                          return showsPhotos(grid) && grid.restrictedAccessView()->isVisible();
                      }));
    gallery.addScreen(QStringLiteral("grid-indexing"),
                      gridScreen(
                          library, Access::whole, 0,
                          [](PhotoLibraryController& grid) {
                              return showsPhotos(grid) && grid.indexingStatusLabel()->isVisible();
                          },
                          {},
                          [](di::Container& container) {
                              // The real repository is wrapped rather than replaced, so everything
                              // except indexing stays real. If it cannot be resolved, nothing is
                              // staged and the readiness test will likely warn.
                              if (auto real = container.resolve<PhotoLibraryRepositoryType>())
                                  container.registerInstance<PhotoLibraryRepositoryType>(
                                      std::make_shared<IndexingUnderWay>(real.value()));
                          }));
    gallery.addScreen(QStringLiteral("grid-no-access"),
                      gridScreen(library, Access::declined, 0, [](PhotoLibraryController& grid) {
                          return grid.noAccessLabel()->isVisible();
                      }));
    gallery.addScreen(
        QStringLiteral("grid-no-content"),
        gridScreen(library, Access::whole, 0, showsPhotos,
                   [](PhotoLibraryController& grid, kit::ui::Window&) {
                       // Nothing in the sample library carries a location.
                       grid.viewModel->setFilter(AssetFilter::gpsOnly);
                       // The filter change empties the grid, so the wait is on the no-content
                       // label rather than on photos.
                       if (!settleUntil([&] { return grid.noContentLabel()->isVisible(); }))
                           warn("the empty grid");
                   }));
    gallery.addScreen(QStringLiteral("albums"),
                      gridScreen(library, Access::whole, 0, showsPhotos,
                                 [](PhotoLibraryController& grid, kit::ui::Window& window) {
                                     // The default segue leads to the album list; the wait then
                                     // lasts until that list is on top and its activity indicator
                                     // has stopped.
                                     grid.router->navigate(PhotoLibrarySegue{});
                                     const bool listed = settleUntil([&] {
                                         auto* albums = topIn<AlbumsListController>(window);
                                         return albums && !albums->activity()->isAnimating();
                                     });
                                     if (!listed) warn("the album list");
                                 }));
}

}  // namespace gallery
