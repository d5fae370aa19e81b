// What the library asks of a folder before it watches or grants it. Pure functions over the file
// system; any thread.
#pragma once

#include <filesystem>
#include <vector>

namespace kit::photos::detail {

// The folders that exist and may be read, canonical, each once, in the order given.
std::vector<std::filesystem::path> usableFolders(const std::vector<std::filesystem::path>& folders);

// Whether inotify hears of every change in `folder`: network file systems tell it only of
// changes made through this machine.
bool reportsChanges(const std::filesystem::path& folder);

// Whether `path` is in the desktop's trash: $XDG_DATA_HOME/Trash, or .Trash and .Trash-UID at a
// volume's top.
bool inTrash(const std::filesystem::path& path);

}  // namespace kit::photos::detail
