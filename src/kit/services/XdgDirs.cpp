/*
 * Resolves the XDG base folders from the environment, falling back to paths under the home folder,
 * and the app's "lumora" folders beneath them. The app folders are ensured with mode 0700 on every
 * call.
 */
#include "kit/services/XdgDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "kit/services/detail/Files.h"

namespace kit::services {

namespace {

std::filesystem::path homeDirectory() {
    // HOME counts only when it is absolute. Otherwise the password entry for the real user id is
    // used, and /tmp is the last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// Relative values are invalid by the XDG rules and are ignored.
std::filesystem::path fromEnvironment(const char* variable, const char* fallbackUnderHome) {
    // An unset variable and a relative value both fall back, so XDG_CACHE_HOME=cache gives
    // $HOME/.cache.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return value;
    return homeDirectory() / fallbackUnderHome;
}

std::filesystem::path appFolder(const std::filesystem::path& base) {
    auto folder = base / "lumora";
    // The result of ensureDirectory is ignored; the path is returned whether or not the folder
    // could be created.
    detail::ensureDirectory(folder, 0700);
    return folder;
}

}  // namespace

std::filesystem::path xdgConfigHome() {
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path xdgDataHome() {
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path xdgCacheHome() {
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path appConfigDir() {
    return appFolder(xdgConfigHome());
}
std::filesystem::path appDataDir() {
    return appFolder(xdgDataHome());
}
std::filesystem::path appCacheDir() {
    return appFolder(xdgCacheHome());
}

}  // namespace kit::services
