// Photo files handed to the app from outside, by `lumora share` or by a drop on the window:
// each is named the way the library index names it, and files the app cannot take are told
// apart from those it can. Safe on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumora/Models/SharedImageInfo.h"

// The descriptor of one file: its name without the extension and its capture date as the
// library index dates it (the file's metadata, else its modification time). None, with `error`
// set, when the file cannot be read or its name cannot travel in a link.
std::optional<SharedImageInfo> sharedImageInfo(const std::filesystem::path& file,
                                               std::string* error);

struct DroppedFiles {
    // Photos and videos inside the library's folders, ready to select.
    std::vector<SharedImageInfo> images;
    // Photos and videos the library cannot see: outside every granted folder.
    std::vector<std::filesystem::path> outsideLibrary;
    // Folders, unreadable files and files that are neither photo nor video.
    std::vector<std::filesystem::path> notMedia;
};

// Sorts what was dropped. A file counts as inside a folder when its real path (links resolved)
// lies under the folder's real path.
DroppedFiles sortDroppedFiles(const std::vector<std::filesystem::path>& files,
                              const std::vector<std::filesystem::path>& libraryFolders);

// What to tell the user about the files that were not taken, in the current language; none when
// every file was taken. Names at most a few files, then how many more.
std::optional<std::string> droppedFilesMessage(const DroppedFiles& dropped);
