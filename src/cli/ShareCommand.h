// `lumora share FILE…`: hands photo files to the Lumora window as one lumora:// link that names
// each file and its capture date, as the file manager's "Edit location in Lumora" does.
// Main thread; blocks until the window has answered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "lumora/Library/SharedFiles.h"
#include "lumora/Models/SharedImageInfo.h"

namespace cli {

extern const Command kShareCommand;  // share FILE…

// As the window names a dropped file.
using ::sharedImageInfo;

// "lumora://share?assetIds=" and the descriptors joined by ",", percent-encoded.
std::string shareUrl(const std::vector<SharedImageInfo>& images);

}  // namespace cli
