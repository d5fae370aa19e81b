/*
 * Tests the image store against a temporary home directory. Images are saved as "<name>.jpg" in
 * the app data images folder, loaded back as optional JPEG bytes, and deleted, with delete
 * failures logged. The helpers build small solid-colour JPEGs, collect what a load emits during
 * its subscribe call, and list every regular file under a folder. Each test can then check both
 * the returned data and that nothing else was written or removed on disk.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>

#include "di/Container.h"
#include "kit/services/XdgDirs.h"
#include "lumora/Models/PlatformError.h"
#include "lumora/Platform/ImageStore/ImageStore.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

namespace fs = std::filesystem;

namespace {

// Encodes a 40×30 image of one colour as JPEG at quality 80 in memory, so a test can tell saves
// apart by the colour it used.
JpegData jpeg(QRgb colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return {bytes.begin(), bytes.end()};
}

// An empty image with failed false means the store answered with no picture. Failed true means the
// error callback ran instead.
struct Loaded {
    std::optional<JpegData> image;
    bool failed = false;
};

// Returns right after subscribing, so it only records what loadImage delivers synchronously inside
// subscribe. The tests rely on the store answering within that call.
Loaded load(const ImageStoreType& store, const std::string& name) {
    Loaded loaded;
    store.loadImage(name).subscribe(
        [&](const std::optional<JpegData>& image) { loaded.image = image; },
        [&](rx::Error) { loaded.failed = true; });
    return loaded;
}

// Directories are skipped, so a folder created on the way does not change the set.
std::set<fs::path> filesUnder(const fs::path& root) {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.insert(entry.path());
    }
    return files;
}

class ImageStoreTest : public ::testing::Test {
protected:
    fs::path images() const { return home_.root() / "data" / "lumora" / "images"; }

    // Declared before store_, so the temporary home is constructed before the store and destroyed
    // after it.
    TemporaryHome home_;
    ImageStore store_;
};

TEST_F(ImageStoreTest, SavedImagesLoadBackAndASecondSaveReplacesTheFile) {
    const JpegData red = jpeg(qRgb(255, 0, 0));
    const JpegData blue = jpeg(qRgb(0, 0, 255));

    bool completed = false;
    // The completion callback must already have run when subscribe returns. The name keeps its
    // space and dot, and only ".jpg" is appended.
    store_.saveImage(red, "Paris 48.85").subscribe([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(images(), kit::services::appDataDir() / "images");
    EXPECT_TRUE(fs::is_regular_file(images() / "Paris 48.85.jpg"));
    EXPECT_EQ(load(store_, "Paris 48.85").image, red);

    // This save is never subscribed to, yet the next load must return blue. A second save also
    // overwrites the same file rather than adding another one.
    store_.saveImage(blue, "Paris 48.85");
    EXPECT_EQ(load(store_, "Paris 48.85").image, blue);
    EXPECT_EQ(filesUnder(images()), (std::set<fs::path>{images() / "Paris 48.85.jpg"}));
}

TEST_F(ImageStoreTest, MissingOrUnreadableFilesLoadAsAbsent) {
    const Loaded missing = load(store_, "never saved");
    EXPECT_FALSE(missing.failed);
    EXPECT_FALSE(missing.image);

    // The folder is created by hand because nothing has been saved yet in this test.
    fs::create_directories(images());
    // A .jpg file with text contents must load as absent, like a file that is not there, not as an
    // error.
    std::ofstream(images() / "text.jpg") << "not a picture";
    const Loaded text = load(store_, "text");
    EXPECT_FALSE(text.failed);
    EXPECT_FALSE(text.image);
}

TEST_F(ImageStoreTest, DeletingRemovesTheFileAndAMissingOneIsLogged) {
    store_.saveImage(jpeg(qRgb(0, 255, 0)), "keep");
    store_.saveImage(jpeg(qRgb(0, 255, 0)), "drop");
    LogCapture log;

    // The first delete finds the file, so no failure line may be logged.
    store_.deleteImage("drop");
    EXPECT_EQ(log.count("deleteImage failed due to: "), 0u);
    EXPECT_EQ(filesUnder(images()), (std::set<fs::path>{images() / "keep.jpg"}));

    // Deleting the same name again logs the system's "No such file or directory" message exactly
    // once and leaves keep.jpg alone.
    store_.deleteImage("drop");
    EXPECT_EQ(log.count("deleteImage failed due to: No such file or directory"), 1u);
    EXPECT_EQ(filesUnder(images()), (std::set<fs::path>{images() / "keep.jpg"}));
}

// A name is a file name inside the folder, never a path that leads out of it.
TEST_F(ImageStoreTest, NamesThatAreNotPlainFileNamesAreRefused) {
    // One file inside the folder and one outside it are set up first. The snapshot of the whole
    // home must be unchanged after every refused call.
    store_.saveImage(jpeg(qRgb(9, 9, 9)), "victim");
    fs::create_directories(home_.root() / "outside");
    const JpegData outsider = jpeg(qRgb(1, 2, 3));
    std::ofstream(home_.root() / "outside" / "secret.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(outsider.data()),
               static_cast<std::streamsize>(outsider.size()));
    const auto before = filesUnder(home_.root());
    LogCapture log;

    // For each name, the load must fail with an error (unlike a missing file), the save must still
    // complete, and the delete must log a refusal. Eight names give the eight log lines checked
    // below.
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "../victim", "a/b", "../../../outside/secret",
                                  std::string("x\0y", 3), "/tmp/escape"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ImageStore::isPlainName(name));
        EXPECT_TRUE(load(store_, name).failed);
        bool completed = false;
        store_.saveImage(jpeg(qRgb(7, 7, 7)), name).subscribe([&] { completed = true; });
        EXPECT_TRUE(completed);
        store_.deleteImage(name);
    }

    // Nothing inside or outside the folder was written or removed, including victim.jpg and
    // outside/secret.jpg.
    EXPECT_EQ(filesUnder(home_.root()), before);
    EXPECT_FALSE(fs::exists("/tmp/escape.jpg"));
    EXPECT_EQ(log.count("deleteImage failed due to: Not a plain file name"), 8u);
    // Leading dots, inner dots, spaces and non-ASCII letters are all still plain names.
    for (const std::string name : {"..hidden", "photo.v2", "Zürich ★"}) {
        EXPECT_TRUE(ImageStore::isPlainName(name)) << name;
    }
}

TEST_F(ImageStoreTest, TheContainerHandsOutOneStore) {
    di::Container container;
    registerImageStore(container);
    auto byProtocol = container.resolve<ImageStoreType>();
    auto byClass = container.resolve<ImageStore>();
    ASSERT_TRUE(byProtocol);
    ASSERT_TRUE(byClass);
    // The class pointer is converted to ImageStoreType* before comparing, so a base-subobject
    // offset cannot make the same object look like two.
    EXPECT_EQ(byProtocol.value().get(), static_cast<ImageStoreType*>(byClass.value().get()));
}

}  // namespace
