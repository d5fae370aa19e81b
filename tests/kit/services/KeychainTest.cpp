/*
 * Exercises Keychain, a key-value store kept in one file: values survive new instances on the same
 * path, one instance sees another's writes, the file and its folder end up 0600 and 0700 under any
 * umask, and an unreadable file is moved aside when written again. ScopedUmask sets the process
 * umask for its lifetime.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "kit/services/Keychain.h"

namespace kit::services {
namespace {

using test_support::TempDir;

class ScopedUmask {
public:
    // umask returns the mask it replaces, which the destructor restores for later tests.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(Keychain, StoresReplacesAndRemovesAcrossInstances) {
    TempDir dir;
    // The nested folders do not exist yet, so the first set must create them.
    const auto file = dir / "data/lumora/keychain";
    {
        Keychain keychain(file);
        EXPECT_FALSE(keychain.get("DeviceId"));
        EXPECT_TRUE(keychain.set("DeviceId", "first"));
        EXPECT_TRUE(keychain.set("DeviceId", "0f8fad5b-d9cb-469f-a165-70867728950e"));
        EXPECT_TRUE(keychain.set("Other", "secret \"quoted\" ✓"));
    }
    Keychain keychain(file);
    EXPECT_EQ(keychain.get("DeviceId"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(keychain.get("Other"), "secret \"quoted\" ✓");

    EXPECT_TRUE(keychain.remove("Other"));
    // The key is already gone, so a second remove reports false.
    EXPECT_FALSE(keychain.remove("Other"));
    EXPECT_FALSE(Keychain(file).get("Other"));
    EXPECT_TRUE(Keychain(file).get("DeviceId"));
}

TEST(Keychain, SeesWhatAnotherInstanceWrote) {
    TempDir dir;
    Keychain reader(dir / "keychain");
    Keychain writer(dir / "keychain");
    EXPECT_FALSE(reader.get("DeviceId"));
    writer.set("DeviceId", "abc");
    // The reader existed before the write, so this passes only if get reads the file again rather
    // than a copy loaded when the reader was built.
    EXPECT_EQ(reader.get("DeviceId"), "abc");
}

TEST(Keychain, FileAndFolderArePrivateWhateverTheUmask) {
    // A mask of 0 would leave new files open to everyone and 077 is already private, so the
    // expected modes must come from the keychain itself.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const auto file = dir / "secrets/keychain";
        {
            ScopedUmask umask(mask);
            ASSERT_TRUE(Keychain(file).set("DeviceId", "x"));
        }
        EXPECT_EQ(test_support::permissions(file), 0600u);
        EXPECT_EQ(test_support::permissions(file.parent_path()), 0700u);
    }
}

TEST(Keychain, DamagedFileIsKeptAsideWhenWritingAgain) {
    TempDir dir;
    const auto file = dir / "keychain";
    test_support::writeText(file, "{\"DeviceId\": ");
    Keychain keychain(file);
    EXPECT_FALSE(keychain.get("DeviceId"));
    EXPECT_EQ(test_support::readText(file), "{\"DeviceId\": ") << "reading must not touch the file";

    EXPECT_TRUE(keychain.set("DeviceId", "new"));
    EXPECT_EQ(keychain.get("DeviceId"), "new");
    EXPECT_EQ(test_support::readText(file.string() + ".corrupt"), "{\"DeviceId\": ");
}

}  // namespace
}  // namespace kit::services
