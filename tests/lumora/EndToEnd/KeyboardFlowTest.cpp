// The app from the keyboard alone: keys go to the active window through the window system, as a
// user's do, and the photos' new date is read back with exiftool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QTest>

#include "EndToEnd/AppWindowFixture.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CompactDatePicker.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Scenes/Editor/EditorController.h"
#include "lumora/Scenes/Editor/EditorScreen.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryController.h"
#include "lumora/Views/ActionButton.h"
#include "lumora/Views/ConfirmSelection.h"
#include "lumora/Views/SelectPhotoStack.h"

namespace {

using namespace app_window_test;
using namespace editing_test;

class KeyboardFlowTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        kit::ui::Window* window = delegate_->window();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([window] { return window->isActiveWindow(); }))
            << "keys go to the active window only";
    }

    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(delegate_->window()->windowHandle(), Qt::Key(code), modifiers);
        QCoreApplication::processEvents();
    }

    // Tab until `target` holds the keyboard; false when Tab went round without reaching it.
    bool tabTo(const QWidget* target) {
        for (int presses = 0; presses < 40; ++presses) {
            if (QApplication::focusWidget() == target) return true;
            key(Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    // Up or Down on the date field's current section until `read` gives `wanted`.
    void stepTo(QDateEdit* field, const std::function<int()>& read, int wanted) {
        for (int presses = 0; presses < 400 && read() != wanted; ++presses)
            key(read() > wanted ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(read(), wanted) << field->text().toStdString();
    }
};

TEST_F(KeyboardFlowTest, ThreePhotosGetANewDateWithoutTheMouse) {
    // The picker: Tab to the photo stack, Return opens the grid.
    ASSERT_TRUE(tabTo(screen().selectPhotoStack()));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return grid() && grid()->grid()->cellCount() >= 5 && !grid()->blurCoverView()->isVisible();
    })) << "the grid never showed the library";

    // In the grid: the first arrow shows the ring on the newest photo; Space picks it and the
    // next two.
    kit::ui::CollectionView* collection = grid()->grid();
    ASSERT_TRUE(tabTo(collection));
    key(Qt::Key_Right);
    EXPECT_TRUE(collection->focusRing()->isVisible());
    for (int photo = 0; photo < 3; ++photo) {
        if (photo > 0) key(Qt::Key_Right);
        key(Qt::Key_Space);
    }
    ASSERT_TRUE(waitUntil([&] {
        return grid()->confirmSelectionView()->isVisible() &&
               grid()->confirmSelectionView()->selectedImages().size() == 3;
    })) << "Space did not pick three photos";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !grid() && editorState().images.size() == 3; }))
        << "Return never handed the selection to the editor";
    std::vector<fs::path> dated;
    for (const auto& asset : editorState().assets) dated.push_back(asset.path);

    // The date: the scope picker's right arrow, then the date field's sections by arrows.
    ASSERT_TRUE(tabTo(screen().scopePicker()));
    key(Qt::Key_Right);
    ASSERT_EQ(editorState().editScope, EditScope::date);
    kit::ui::CompactDatePicker* picker = screen().datePicker();
    QDateEdit* field = picker->dateField();
    ASSERT_TRUE(tabTo(field));
    // Tab puts the keyboard on the day; Tab inside the field moves to the month, then the year.
    ASSERT_EQ(field->currentSection(), QDateTimeEdit::DaySection);
    ASSERT_NO_FATAL_FAILURE(stepTo(
        field, [field] { return field->date().day(); }, 3));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(stepTo(
        field, [field] { return field->date().month(); }, 2));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(stepTo(
        field, [field] { return field->date().year(); }, 2001));
    ASSERT_EQ(picker->dateTime().date(), QDate(2001, 2, 3));
    const QTime time = picker->dateTime().time();

    // Return on the button asks; Return on the alert confirms.
    ASSERT_TRUE(tabTo(screen().changeDateButton()));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return editor_->presentedAlert() != nullptr; }));
    key(Qt::Key_Return);
    finishAndReturn();
    const std::string expected =
        "2001:02:03 " + time.toString(QStringLiteral("HH:mm")).toStdString() + ":00";
    for (const fs::path& file : dated) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(exifTags(file).value("EXIF:DateTimeOriginal", ""), expected);
    }
}

}  // namespace
