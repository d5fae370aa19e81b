/*
 * Picks the folders a headless run may use as the photo library and finds the user's Pictures
 * folder. Both consult environment variables first, then fall back: the prompt to a configured
 * folder and then a decline, the Pictures lookup to user-dirs.dirs and then $HOME.
 */
#include "kit/photos/Authorization.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/services/XdgDirs.h"

namespace kit::photos {
namespace {

std::filesystem::path home() {
    const char* value = std::getenv("HOME");
    // Without $HOME every fallback path resolves under the filesystem root.
    return value ? std::filesystem::path(value) : std::filesystem::path("/");
}

// user-dirs.dirs lines look like XDG_PICTURES_DIR="$HOME/Pictures".
std::optional<std::filesystem::path> fromUserDirs() {
    std::ifstream in(kit::services::xdgConfigHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (!line.starts_with(key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Drops "$HOME" and the separator after it, so "$HOME/Pictures" becomes home()/"Pictures",
        // and a bare "$HOME" gives home() itself.
        if (value.starts_with("$HOME")) return home() / value.substr(value.size() > 5 ? 6 : 5);
        // Values that are neither $HOME-based nor absolute are skipped, and the search goes on to
        // later lines.
        if (value.starts_with("/")) return std::filesystem::path(value);
    }
    return std::nullopt;
}

}  // namespace

FolderPrompt headlessFolderPrompt(std::optional<std::filesystem::path> configuredFolder) {
    // The configured folder is captured by value. The environment is read each time the prompt
    // runs, not when it is made.
    return [configuredFolder](std::function<void(FolderGrant)> reply) {
        FolderGrant grant;
        const char* env = std::getenv("LUMORA_LIBRARY_DIR");
        // An empty $LUMORA_LIBRARY_DIR counts as unset.
        if (env && *env) {
            grant = {FolderGrant::Scope::wholeLibrary, {std::filesystem::path(env)}};
        } else if (configuredFolder) {
            grant = {FolderGrant::Scope::wholeLibrary, {*configuredFolder}};
        }
        // Replies at once on the calling thread. With no folder found the grant keeps its default
        // declined scope.
        reply(std::move(grant));
    };
}

std::filesystem::path picturesFolder() {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    // Only an absolute value is taken; a relative one falls through to user-dirs.dirs.
    if (env && *env == '/') return env;
    if (auto configured = fromUserDirs()) return *configured;
    return home() / "Pictures";
}

}  // namespace kit::photos
