// The whole app in an offscreen window over a temporary folder of real photos, driven the way a
// user drives it: clicks on the editor, the photo grid, the confirm bar and the alerts. Files are
// read back with exiftool. Waits follow the app's own work (indexing, writing, the finish screen's
// timer on the real clock); nothing here sleeps.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "AssetsProcessor/LibraryFiles.h"
#include "lumora/AppDelegate.h"
#include "lumora/Models/EditScope.h"
#include "lumora/Scenes/Editor/EditorFeature.h"
#include "support/Clicks.h"
#include "support/TemporaryHome.h"

class EditorController;
class EditorScreen;
class PhotoLibraryController;
class QWidget;

namespace app_window_test {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds; false after `limit` without it.
bool waitUntil(const std::function<bool()>& done, int limitMs = 30000);

using test_support::click;

// Key presses typing `typed` into the focused-or-not widget, one character at a time.
void type(QWidget* widget, const QString& typed);

QString text(const char* key);

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new app over the same home, library and settings, as after quitting and starting again.
    void relaunch();

    const EditorFeature::State& editorState() const;
    EditorScreen& screen() const;
    PhotoLibraryController* grid() const;

    // Opens the grid from the editor, clicks the photos at `positions` (newest first) and
    // confirms; returns once the editor holds them and their thumbnails.
    void choosePhotos(const std::vector<int>& positions);
    // Waits for the finish screen to appear and go, and for the editor to be empty again.
    void finishAndReturn();
    void chooseScope(EditScope scope);
    // Gives the app the whole library, as a hand-off from outside needs, and waits for its index.
    void grantWholeLibrary();

    void launch();

    TemporaryHome home_;
    fs::path library_ = home_.root() / "Pictures";
    std::unique_ptr<AppDelegate> delegate_;
    EditorController* editor_ = nullptr;
};

}  // namespace app_window_test
