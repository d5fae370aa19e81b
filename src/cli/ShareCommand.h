// `lumora share FILE…`: hands photo files to the Lumora window as one lumora:// link that names
// each file and its capture date, as the file manager's "Edit location in Lumora" does.
// Main thread; blocks until the window has answered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "lumora/Models/SharedImageInfo.h"

namespace cli {

extern const Command kShareCommand;  // share FILE…

// The descriptor of one file: its name without the extension and its capture date as the
// library index dates it (the file's metadata, else its modification time). None, with `error`
// set, when the file cannot be read or its name cannot travel in a link.
std::optional<SharedImageInfo> sharedImageInfo(const std::filesystem::path& file,
                                               std::string* error);

// "lumora://share?assetIds=" and the descriptors joined by ",", percent-encoded.
std::string shareUrl(const std::vector<SharedImageInfo>& images);

}  // namespace cli
