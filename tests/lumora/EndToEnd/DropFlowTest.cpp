// Files dropped on the window: photos and videos of the library become the editor's selection,
// and the user is told which files were not taken and why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "EndToEnd/AppWindowFixture.h"
#include "di/Container.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
#include "kit/ui/Window.h"
#include "lumora/Library/SharedFiles.h"

namespace {

using namespace app_window_test;
using namespace editing_test;

// The caller owns the returned object; drop holds it in a unique_ptr across both events.
QMimeData* fileUrls(const std::vector<fs::path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const fs::path& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data->setUrls(urls);
    return data;
}

// What a file manager sends: the drag enters, then the drop; true when the window took it.
bool drop(kit::ui::Window& window, const std::vector<fs::path>& files) {
    std::unique_ptr<QMimeData> data(fileUrls(files));
    // Both events aim at the window's centre.
    const QPointF middle(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A refused enter means the window would not take the drag, so no drop is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted();
}

using DropFlowTest = AppWindowTest;

TEST_F(DropFlowTest, LibraryPhotosBecomeTheSelectionAndTheRestAreNamed) {
    // Dropped files are matched against the indexed library, so access and indexing come first.
    ASSERT_NO_FATAL_FAILURE(grantWholeLibrary());
    const fs::path elsewhere = home_.root() / "Downloads";
    fs::create_directories(elsewhere);
    // A copy of a library photo outside the library folder: same content, but it must be reported
    // as outside.
    fs::copy_file(library_ / "tower.jpg", elsewhere / "holiday.jpg");
    std::ofstream(elsewhere / "notes.txt") << "not a photo\n";

    // Two library photos, the outside copy and a text file. The drop counts as accepted even
    // though two of the files are refused.
    ASSERT_TRUE(drop(*delegate_->window(), {library_ / "tower.jpg", elsewhere / "holiday.jpg",
                                            library_ / "garden.jpg", elsewhere / "notes.txt"}));

    // Only the two library photos become images.
    ASSERT_TRUE(waitUntil([&] { return editorState().images.size() == 2; }))
        << "the dropped photos never became the selection";
    std::vector<std::string> names;
    for (const auto& asset : editorState().assets) names.push_back(asset.path.filename().string());
    // Sorted because the order of the selection is not what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"garden.jpg", "tower.jpg"}));

    // The refused files are explained in an alert shown on top.
    auto* alert = dynamic_cast<kit::ui::AlertController*>(delegate_->topViewController());
    ASSERT_TRUE(alert) << "nobody said what was not opened";
    EXPECT_EQ(alert->alertTitle(), text("DROP_NOT_TAKEN"));
    const std::string message = alert->alertMessage().toStdString();
    // Each reason appears with a count of 1, followed by the file it names.
    EXPECT_NE(message.find(kit::ui::localizedFormat("DROP_OUTSIDE_LIBRARY", 1)), std::string::npos)
        << message;
    EXPECT_NE(message.find("holiday.jpg"), std::string::npos) << message;
    EXPECT_NE(message.find(kit::ui::localizedFormat("DROP_NOT_MEDIA", 1)), std::string::npos)
        << message;
    EXPECT_NE(message.find("notes.txt"), std::string::npos) << message;
}

TEST_F(DropFlowTest, TextThatIsNoFileIsNotTaken) {
    QMimeData text;
    // Plain text that looks like a path carries no URLs, so the window must refuse the drag as
    // soon as it enters.
    text.setText(QStringLiteral("/tmp/tower.jpg"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(delegate_->window(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Closing the window keeps its size; the next start opens it the same.
TEST_F(DropFlowTest, TheWindowOpensAtTheSizeItWasClosedAt) {
    kit::ui::Window* window = delegate_->window();
    // Guards against the window already being 1000x700, which would let the test pass without the
    // size being kept.
    ASSERT_NE(window->size(), QSize(1000, 700));
    window->resize(1000, 700);
    // Closing the window, not just resizing it, is what should save the size for the next start.
    window->close();
    ASSERT_NO_FATAL_FAILURE(relaunch());
    EXPECT_EQ(delegate_->window()->size(), QSize(1000, 700));
}

// Which dropped file goes where, against real files in and around a library folder.
TEST(DroppedFilesTest, SortsByFolderAndKind) {
    TemporaryHome home;
    const fs::path library = home.root() / "Pictures";
    const fs::path photo = library / "a.jpg";
    const fs::path nested = library / "2023" / "June" / "b.jpg";
    const fs::path sibling = home.root() / "Pictures2" / "c.jpg";  // shares the folder's prefix
    const fs::path outside = home.root() / "d.jpg";
    const fs::path viaLink = home.root() / "linked" / "a.jpg";  // a link into the library
    const fs::path text = library / "e.txt";
    for (const fs::path& file : {photo, nested, sibling, outside}) {
        fs::create_directories(file.parent_path());
        writeImage(file, "JPG");
    }
    fs::create_directories(viaLink.parent_path());
    // The link points at the library photo, so it counts as inside the library even though its own
    // path is not.
    fs::create_symlink(photo, viaLink);
    std::ofstream(text) << "hello\n";

    // The library folder is given with a trailing slash, so "Pictures2" is not inside it. The
    // library folder itself and a missing file are sorted as not media.
    const DroppedFiles dropped = sortDroppedFiles(
        {photo, nested, sibling, outside, viaLink, text, library, home.root() / "missing.jpg"},
        {library.string() + "/"});
    std::vector<std::string> taken;
    for (const auto& image : dropped.images) taken.push_back(image.filename);
    // Taken images are named by stem in drop order: a.jpg, b.jpg, then the link to a.jpg gives "a"
    // again.
    EXPECT_EQ(taken, (std::vector<std::string>{"a", "b", "a"}));
    // The sibling folder and the home folder are both outside, in drop order.
    EXPECT_EQ(dropped.outsideLibrary, (std::vector<fs::path>{sibling, outside}));
    EXPECT_EQ(dropped.notMedia,
              (std::vector<fs::path>{text, library, home.root() / "missing.jpg"}));

    // Everything taken: nothing to say.
    EXPECT_FALSE(droppedFilesMessage(sortDroppedFiles({photo}, {library})));
}

TEST(DroppedFilesTest, MessageNamesAFewFilesAndCountsTheRest) {
    DroppedFiles dropped;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"})
        dropped.outsideLibrary.emplace_back(fs::path("/elsewhere") / name);
    const auto message = droppedFilesMessage(dropped);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(kit::ui::localizedFormat("DROP_OUTSIDE_LIBRARY", 5)),
              std::string::npos);
    // Only the first three files are named; the remaining two are counted through DROP_AND_MORE
    // with 2.
    EXPECT_NE(message->find("1.jpg, 2.jpg, 3.jpg " + kit::ui::localizedFormat("DROP_AND_MORE", 2)),
              std::string::npos)
        << *message;
    // The fourth file is the first one left out of the list.
    EXPECT_EQ(message->find("4.jpg"), std::string::npos);
}

}  // namespace
