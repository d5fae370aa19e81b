/*
 * Tests a key-value store kept in one JSON file: each case opens a UserDefaults on a path under a
 * fresh temporary directory, writes through one instance and checks the values through a later
 * instance on the same file. The cases cover every value type, reads with the wrong type,
 * concurrent writers, removal, file and folder permissions, and how an unreadable file is moved
 * aside before the store starts empty. The fixture's file sits in a "config" subfolder that does
 * not exist beforehand, so the store has to create it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TempDir.h"
#include "kit/services/UserDefaults.h"

namespace kit::services {
namespace {

using test_support::TempDir;

class UserDefaultsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir / "config/defaults.json";
};

// All 256 byte values in order, so the round trip covers zero bytes and bytes that are not valid
// text.
std::vector<std::uint8_t> everyByte() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

TEST_F(UserDefaultsTest, EveryTypeSurvivesANewInstance) {
    {
        // The inner scope destroys this instance before the next one opens the file, so the reads
        // below can only see what was persisted.
        UserDefaults defaults(file);
        defaults.setData("blob", everyByte());
        defaults.setData("empty", {});
        // A value well outside the 32-bit range; it is overwritten with 7 at the end, so the
        // reload also shows that a later set replaces an earlier one.
        defaults.setInteger("storedCount", -9'000'000'000'000);
        defaults.setBool("flag", false);
        // Non-ASCII text and a list with an empty element check that characters and empty entries
        // both survive encoding.
        defaults.setString("mapType", "satellite ✓");
        defaults.setStringList("recentLocations", {"Berlin", "", "Zürich"});
        defaults.setStringList("none", {});
        defaults.setInteger("storedCount", 7);  // the latest value wins
    }
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.data("blob"), everyByte());
    EXPECT_EQ(defaults.data("empty"), std::vector<std::uint8_t>{});
    EXPECT_EQ(defaults.integer("storedCount"), 7);
    EXPECT_EQ(defaults.boolean("flag"), false);
    EXPECT_EQ(defaults.string("mapType"), "satellite ✓");
    EXPECT_EQ(defaults.stringList("recentLocations"),
              (std::vector<std::string>{"Berlin", "", "Zürich"}));
    EXPECT_EQ(defaults.stringList("none"), std::vector<std::string>{});
    EXPECT_FALSE(defaults.contains("missing"));
    // An absent key reads as an empty optional, which EXPECT_FALSE treats as false.
    EXPECT_FALSE(defaults.string("missing"));
}

// A key holds one type: reading it through any other getter gives nullopt even where the stored
// form could be converted, as with the base64-looking string.
TEST_F(UserDefaultsTest, AValueOfAnotherTypeReadsAsAbsent) {
    UserDefaults defaults(file);
    defaults.setData("data", {'h', 'i'});
    defaults.setInteger("integer", 1);
    defaults.setBool("bool", true);
    defaults.setString("string", "aGk=");  // base64 of "hi", still only a string
    defaults.setStringList("list", {"a"});

    // Every key must report as present yet be readable only through the getter of the type it was
    // set with.
    for (const std::string key : {"data", "integer", "bool", "string", "list"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(defaults.contains(key));
        EXPECT_EQ(defaults.data(key).has_value(), key == "data");
        EXPECT_EQ(defaults.integer(key).has_value(), key == "integer");
        EXPECT_EQ(defaults.boolean(key).has_value(), key == "bool");
        EXPECT_EQ(defaults.string(key).has_value(), key == "string");
        EXPECT_EQ(defaults.stringList(key).has_value(), key == "list");
    }
}

// Four threads each write and read back 20 distinct keys on one shared instance; after the joins
// and the instance's destruction, a fresh instance must find all 80, so no concurrent save may
// drop another thread's key.
TEST_F(UserDefaultsTest, WritesFromSeveralThreadsAllLand) {
    {
        UserDefaults defaults(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 20; ++i) {
                    const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                    defaults.setInteger(key, i);
                    EXPECT_EQ(defaults.integer(key), i);
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }
    UserDefaults reloaded(file);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(reloaded.integer("k" + std::to_string(t) + "-" + std::to_string(i)), i);
    }
}

TEST_F(UserDefaultsTest, RemoveIsPersistedToo) {
    {
        UserDefaults defaults(file);
        defaults.setString("a", "1");
        defaults.setString("b", "2");
        defaults.remove("a");
        // Removing a key that was never set must not fail or disturb the other keys.
        defaults.remove("never there");
    }
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.contains("a"));
    EXPECT_EQ(defaults.string("b"), "2");
}

// Two writes in a row exercise replacing an existing file; afterwards the file must be 0600, its
// folder 0700, and the folder must hold defaults.json alone, so nothing from the replacement is
// left behind.
TEST_F(UserDefaultsTest, FileIsPrivateAndReplacedWithoutLeftovers) {
    UserDefaults defaults(file);
    defaults.setString("k", "v");
    defaults.setString("k", "w");
    EXPECT_EQ(test_support::permissions(file), 0600u);
    EXPECT_EQ(test_support::permissions(file.parent_path()), 0700u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"defaults.json"});
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Three kinds of damage: truncated JSON, valid JSON that is not an object, and bytes that are
    // not UTF-8.
    const std::string damaged[] = {"{\"mapType\": \"sat", "[1, 2, 3]", "\xff\xfe garbage"};
    for (const auto& content : damaged) {
        SCOPED_TRACE(content);
        // Each case starts from an empty folder, so a copy kept aside by the previous case cannot
        // change the name this one is kept under.
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        test_support::writeText(file, content);

        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("mapType"));
        // The damaged content is kept byte for byte at the file's path with ".corrupt" appended.
        EXPECT_EQ(test_support::readText(file.string() + ".corrupt"), content);

        defaults.setString("mapType", "hybrid");
        // A fresh instance must read the value just saved, and that save must leave the copy kept
        // aside untouched.
        EXPECT_EQ(UserDefaults(file).string("mapType"), "hybrid");
        EXPECT_EQ(test_support::readText(file.string() + ".corrupt"), content)
            << "the user's file was lost";
    }
}

// With defaults.json.corrupt already present, the second damaged file goes to ".corrupt.2" instead
// of overwriting the first copy.
TEST_F(UserDefaultsTest, ASecondDamagedFileDoesNotReplaceTheFirstOneKeptAside) {
    std::filesystem::create_directories(file.parent_path());
    test_support::writeText(file, "first damage");
    UserDefaults first(file);
    test_support::writeText(file, "second damage");
    UserDefaults second(file);
    EXPECT_EQ(test_support::readText(file.string() + ".corrupt"), "first damage");
    EXPECT_EQ(test_support::readText(file.string() + ".corrupt.2"), "second damage");
}

}  // namespace
}  // namespace kit::services
