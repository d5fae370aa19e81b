// Access to the library as a grant of folders, and the prompt that asks the user for one.
// Plain values; the prompt may answer on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kit::photos {

enum class AuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,  // never reported: nothing on a desktop restricts the user
    denied = 2,
    authorized = 3,
    limited = 4,
};

enum class AccessLevel { addOnly = 1, readWrite = 2 };

// What the user chose in the "choose your photo library" prompt.
struct FolderGrant {
    enum class Scope {
        declined,
        // The whole library: `folders`, or the Pictures folder when empty. Gives authorized.
        wholeLibrary,
        // Only `folders`. Gives limited.
        selectedFolders,
    };
    Scope scope = Scope::declined;
    std::vector<std::filesystem::path> folders;
};

// Shows the prompt (or decides without one) and calls `reply` exactly once, on any thread.
using FolderPrompt = std::function<void(std::function<void(FolderGrant)> reply)>;

// For runs without a screen: the folder in $LUMORA_LIBRARY_DIR, else `configuredFolder`, is
// granted as the whole library; with neither the prompt is declined.
FolderPrompt headlessFolderPrompt(std::optional<std::filesystem::path> configuredFolder = {});

// $XDG_PICTURES_DIR, else the one named in $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures.
std::filesystem::path picturesFolder();

}  // namespace kit::photos
