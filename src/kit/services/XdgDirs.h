// Where Lumora keeps its files, following the XDG base directory rules. Thread-safe.
#pragma once

#include <filesystem>

namespace kit::services {

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME when set to an absolute path, else
// ~/.config, ~/.local/share and ~/.cache. Not created.
std::filesystem::path xdgConfigHome();
std::filesystem::path xdgDataHome();
std::filesystem::path xdgCacheHome();

// The "lumora" folder inside each; created on demand with mode 0700.
std::filesystem::path appConfigDir();
std::filesystem::path appDataDir();
std::filesystem::path appCacheDir();

}  // namespace kit::services
