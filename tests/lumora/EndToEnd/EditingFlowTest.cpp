// The editor's own edits and `lumora share`, from the real window over real photos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTimeEdit>

#include "EndToEnd/AppWindowFixture.h"
#include "InstanceChannel.h"
#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/Finish/FinishController.h"
#include "lumora/Views/ActionButton.h"

namespace {

using namespace app_window_test;
using namespace editing_test;

// The editor's own edits (date, copies without location) and `lumora share`.
class EditingFlowTest : public AppWindowTest {
protected:
    // The editor's own edits keep it busy while their finish screen shows.
    void finishEditorEdit() {
        ASSERT_TRUE(waitUntil([&] {
            return dynamic_cast<FinishController*>(delegate_->topViewController()) != nullptr;
        })) << "no finish screen";
        EXPECT_TRUE(editorState().isProcessing);
        finishAndReturn();
    }
};

TEST_F(EditingFlowTest, DateChangeAndCopiesWithoutLocationFromTheWindow) {
    // Three photos get one new date, chosen in the date picker and confirmed with "UPDATE".
    choosePhotos({0, 1, 2});
    std::vector<fs::path> dated;
    for (const auto& asset : editorState().assets) dated.push_back(asset.path);
    chooseScope(EditScope::date);
    kit::ui::CompactDatePicker* picker = screen().datePicker();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    picker->dateField()->setDate(QDate(2001, 2, 3));
    picker->timeField()->setTime(QTime(4, 5));
    click(screen().changeDateButton());
    kit::ui::AlertController* alert = editor_->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(),
              QString::fromStdString(kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", 3)));
    ASSERT_TRUE(alert->tapAction(text("UPDATE")));
    finishEditorEdit();
    for (const fs::path& file : dated) {
        SCOPED_TRACE(file.filename().string());
        const auto tags = exifTags(file);
        EXPECT_EQ(tags.value("EXIF:DateTimeOriginal", ""), "2001:02:03 04:05:00");
    }

    // The two located photos are now the newest; copies without location are saved beside them.
    chooseScope(EditScope::location);
    choosePhotos({0, 1});
    std::vector<fs::path> located;
    for (const auto& asset : editorState().assets) located.push_back(asset.path);
    ASSERT_EQ(located.size(), 2u);
    click(screen().duplicateButton());
    finishEditorEdit();
    for (const fs::path& original : located) {
        SCOPED_TRACE(original.filename().string());
        const fs::path copy =
            original.parent_path() / (original.stem().string() + " (no location).jpg");
        ASSERT_TRUE(fs::exists(copy));
        EXPECT_FALSE(hasTagContaining(exifTags(copy), "GPS"));
        EXPECT_TRUE(hasTagContaining(exifTags(original), "GPSLatitude"));
    }
}

// `lumora share` in another process hands two library photos to this running window, which
// makes them the editor's selection.
TEST_F(EditingFlowTest, SharedPhotosBecomeTheSelectionOfTheRunningWindow) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([this](const std::string& url) { return delegate_->open(url); }));
    // The user gave Lumora the library earlier: a hand-off needs access to all of it.
    ASSERT_NO_FATAL_FAILURE(grantWholeLibrary());

    QProcess share;
    share.start(QStringLiteral(LUMORA_BINARY),
                {QStringLiteral("share"), QString::fromStdString((library_ / "tower.jpg").string()),
                 QString::fromStdString((library_ / "garden.jpg").string())});
    ASSERT_TRUE(waitUntil([&] { return share.state() == QProcess::NotRunning; }));
    EXPECT_EQ(share.exitCode(), 0) << share.readAllStandardError().toStdString();

    ASSERT_TRUE(waitUntil([&] { return editorState().images.size() == 2; }))
        << "the shared photos never became the selection";
    std::vector<std::string> names;
    for (const auto& asset : editorState().assets) names.push_back(asset.path.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"garden.jpg", "tower.jpg"}));
}

}  // namespace
