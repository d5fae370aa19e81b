/*
 * Checks that the device identity reports no vendor identifier on Linux, and that the XDG base
 * folders come from their variables when those hold an absolute path and otherwise fall back to
 * fixed folders under HOME. It also checks that the app folders sit under those bases and exist
 * with mode 0700 once asked for. ScopedEnvironment records each variable before a test changes it
 * and puts them all back when destroyed.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "kit/services/DeviceIdentity.h"
#include "kit/services/XdgDirs.h"

namespace kit::services {
namespace {

using test_support::TempDir;

TEST(DeviceIdentity, LinuxHasNoVendorIdentifier) {
    EXPECT_FALSE(vendorIdentifier());
}

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    // A null value unsets the variable instead of setting it empty, because the cases below treat
    // unset and empty as separate inputs.
    void set(const char* name, const char* value) {
        remember(name);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // Restores in reverse order, so if a name was set twice, the value saved first (the one
        // before the test) is written last and wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    void remember(const char* name) {
        const char* value = std::getenv(name);
        // An absent variable is saved as nullopt so the destructor unsets it rather than
        // recreating it empty.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(XdgDirs, FollowTheEnvironmentAndFallBackUnderHome) {
    TempDir home;
    struct Case {
        const char* name;
        const char* value;  // of every XDG_*_HOME variable
        bool fromVariable;
    };
    // An empty value and a relative path must both be ignored like an unset variable.
    const Case cases[] = {
        {"set", "/custom/base", true},
        {"unset", nullptr, false},
        {"empty", "", false},
        {"relative (invalid)", "relative/base", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop so each case restores the environment before the next case sets
        // it.
        ScopedEnvironment environment;
        environment.set("HOME", home.path().c_str());
        environment.set("XDG_CONFIG_HOME", c.value);
        environment.set("XDG_DATA_HOME", c.value);
        environment.set("XDG_CACHE_HOME", c.value);
        if (c.fromVariable) {
            EXPECT_EQ(xdgConfigHome(), std::filesystem::path(c.value));
            EXPECT_EQ(xdgDataHome(), std::filesystem::path(c.value));
            EXPECT_EQ(xdgCacheHome(), std::filesystem::path(c.value));
        } else {
            EXPECT_EQ(xdgConfigHome(), home / ".config");
            EXPECT_EQ(xdgDataHome(), home / ".local/share");
            EXPECT_EQ(xdgCacheHome(), home / ".cache");
        }
    }
}

TEST(XdgDirs, AppFoldersAreCreatedPrivateOnDemand) {
    TempDir base;
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", (base / "config").c_str());
    environment.set("XDG_DATA_HOME", (base / "data").c_str());
    environment.set("XDG_CACHE_HOME", (base / "cache").c_str());

    // Nothing creates these folders beforehand, so these calls must create them, as the loop below
    // checks.
    EXPECT_EQ(appConfigDir(), base / "config/lumora");
    EXPECT_EQ(appDataDir(), base / "data/lumora");
    EXPECT_EQ(appCacheDir(), base / "cache/lumora");
    for (const char* folder : {"config/lumora", "data/lumora", "cache/lumora"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(std::filesystem::is_directory(base / folder));
        EXPECT_EQ(test_support::permissions(base / folder), 0700u);
    }
}

}  // namespace
}  // namespace kit::services
